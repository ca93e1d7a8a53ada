#include "case_support.h"

#include "heap_watch.h"

#include <cstring>

namespace {

std::string shape(const std::vector<std::size_t>& dims)
{
    std::string text;
    for (const std::size_t d : dims) {
        if (!text.empty())
            text += 'x';
        text += std::to_string(d);
    }
    return text;
}

// The output exists and has this class and shape.
bool outputLike(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                embedded::ElementClass elementClass, const std::vector<std::size_t>& dims)
{
    const std::string name = "output " + std::to_string(slot + 1);
    if (slot >= outcome.outputs.size() || !outcome.outputs[slot]) {
        report.expect(false, name + " missing");
        return false;
    }
    const embedded::Array& array = outcome.outputs[slot];
    if (array.elementClass() != elementClass || array.dims() != dims || array.isComplex()) {
        report.expect(false, name + " is " + className(array.elementClass()) + " " +
                                 shape(array.dims()) + ", not " +
                                 embedded::className(elementClass) + " " + shape(dims));
        return false;
    }
    return true;
}

// Judges the call `run` makes.
template <class Run>
embedded::Outcome watched(CaseReport& report, Run run)
{
    const long heapBefore = liveHeapBlocks();
    embedded::Outcome outcome = run();
    const long kept = liveHeapBlocks() - heapBefore;

    for (const std::string& fault : outcome.faults)
        report.expect(false, "host fault: " + fault);
    report.expect(outcome.blocksLeft == 0,
                  std::to_string(outcome.blocksLeft) + " mxMalloc block(s) not freed");
    report.expect(outcome.strayArrays == 0,
                  std::to_string(outcome.strayArrays) + " created array(s) in no slot");
    report.expect(kept == 0, "the plug-in kept " + std::to_string(kept) + " C runtime heap block(s)");
    return outcome;
}

}  // namespace

embedded::Outcome callModule(CaseReport& report, embedded::Gateway gateway, int nlhs,
                             std::span<const embedded::Array> arguments)
{
    return watched(report, [&] {
        return embedded::call(gateway, nlhs, arguments, embedded::ErrorMode::LongJump);
    });
}

embedded::Outcome callModule(CaseReport& report, embedded::Gateway gateway, int nlhs,
                             std::initializer_list<embedded::Input> arguments)
{
    return watched(report, [&] {
        return embedded::call(gateway, nlhs, arguments, embedded::ErrorMode::LongJump);
    });
}

void expectReturned(CaseReport& report, const embedded::Outcome& outcome)
{
    report.expect(!outcome.failed,
                  "failed with " + outcome.identifier + ": " + outcome.message);
}

void expectError(CaseReport& report, const embedded::Outcome& outcome,
                 std::string_view identifier, std::string_view message)
{
    if (!outcome.failed) {
        report.expect(false, "returned normally, expected " + std::string(identifier));
        return;
    }
    report.expect(outcome.identifier == identifier && outcome.message == message,
                  "raised " + outcome.identifier + " \"" + outcome.message + "\", expected " +
                      std::string(identifier) + " \"" + std::string(message) + "\"");
    report.expect(outcome.outputs.empty(), "outputs after an error");
}

void expectInt32Output(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                       const std::vector<std::size_t>& dims,
                       const std::vector<std::int32_t>& values)
{
    if (!outputLike(report, outcome, slot, embedded::ElementClass::Int32, dims))
        return;
    const std::vector<std::int32_t> actual = outcome.outputs[slot].values<std::int32_t>();
    if (actual == values)
        return;
    std::string listed = "output " + std::to_string(slot + 1) + " holds";
    for (std::size_t i = 0; i < actual.size() && i < 12; ++i) {
        listed += ' ';
        listed += std::to_string(actual[i]);
    }
    if (actual.size() > 12)
        listed += " ...";
    report.expect(false, listed);
}

void expectDoubleOutput(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                        const std::vector<std::size_t>& dims, const std::vector<double>& values)
{
    if (!outputLike(report, outcome, slot, embedded::ElementClass::Double, dims))
        return;
    const std::vector<double> actual = outcome.outputs[slot].values<double>();
    report.expect(actual.size() == values.size() &&
                      std::memcmp(actual.data(), values.data(), values.size() * sizeof(double)) == 0,
                  "output " + std::to_string(slot + 1) + " differs from the expected doubles");
}
