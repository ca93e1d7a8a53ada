/*
 * Runs plug-in entry points under watch and records what is wrong in the case's report. A case
 * looks up a gateway by name, passes it to callModule, which checks for leftovers around the call,
 * and hands the returned outcome to the expect functions. Failed checks add a problem and let the
 * case go on; an unknown module name ends the whole program.
 */
#include "case_support.h"

#include "heap_watch.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Judges the call `run` makes.
template <class Run>
embedded::Outcome watched(CaseReport& report, Run run)
{
    // The second count is taken straight after the call, before the report's own strings are
    // built. With 12 blocks before and 14 after, kept is 2; a drop to 11 gives -1 and is reported
    // too.
    const long heapBefore = liveHeapBlocks();
    embedded::Outcome outcome = run();
    const long kept = liveHeapBlocks() - heapBefore;

    report.expect(embedded::tidyCall(outcome));
    report.expect(kept == 0, "the plug-in kept " + std::to_string(kept) + " C runtime heap block(s)");
    return outcome;
}

// Output `slot` has this class and shape and holds exactly these values.
template <class T>
void expectOutput(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                  embedded::ElementClass elementClass, const std::vector<std::size_t>& dims,
                  const std::vector<T>& values)
{
    // Slot, class and shape come first, because reading the values as T relies on them. A mismatch
    // is reported once and the values are left alone.
    const embedded::Verdict like = embedded::outputLike(outcome, slot, elementClass, dims);
    if (!like) {
        report.expect(like);
        return;
    }
    const std::vector<T> actual = outcome.outputs[slot].values<T>();
    const embedded::Verdict same = embedded::sameBits(std::span<const T>(actual), std::span<const T>(values));
    // Slots count from 0 but the message counts from 1, so slot 0 is reported as output 1.
    report.expect(static_cast<bool>(same), "output " + std::to_string(slot + 1) + ": " + same.problem);
}

}  // namespace

embedded::Gateway Modules::operator[](std::string_view name) const
{
    // The map's transparent comparator lets find take the string_view without building a
    // std::string.
    const auto found = gateways_.find(name);
    if (found == gateways_.end()) {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::printf("FAIL a case calls the module %.*s, which is not loaded\n",
                    static_cast<int>(name.size()), name.data());
        std::exit(1);
    }
    return found->second;
}

embedded::Outcome callModule(CaseReport& report, embedded::Gateway gateway, int nlhs,
                             std::span<const embedded::Array> arguments)
{
    // Capturing by reference is sound because watched runs the lambda before it returns.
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
    report.expect(embedded::returned(outcome));
}

void expectError(CaseReport& report, const embedded::Outcome& outcome, std::string_view identifier)
{
    report.expect(embedded::raisedError(outcome, identifier));
    // Checked apart from the identifier, so a call that raises the right error but still hands
    // back results is reported.
    report.expect(outcome.outputs.empty(), "outputs after an error");
}

void expectInt32Output(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                       const std::vector<std::size_t>& dims,
                       const std::vector<std::int32_t>& values)
{
    expectOutput(report, outcome, slot, embedded::ElementClass::Int32, dims, values);
}

void expectDoubleOutput(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                        const std::vector<std::size_t>& dims, const std::vector<double>& values)
{
    expectOutput(report, outcome, slot, embedded::ElementClass::Double, dims, values);
}
