// Fuzzes the quorrin gateway in the embedded host. Every call must end in
// the error its arguments call for, or return a count-by-1 int32 list equal
// to the library's refinement of the same data: each breakpoint moved by at
// most one, still a list quorrin itself accepts.
#include "breakpoint.h"
#include "call_checks.h"

#include <cstdlib>

namespace {

using embedded::ElementClass;
using fuzz::Call;
using fuzz::ExpectedError;
using fuzz::Kind;
using fuzz::Named;

const char* const MODULE = "quorrin";
// A class byte below 0x80 in the fuzz data picks the class by position from here, so most short
// inputs get past the class checks; a third input or later would expect double.
constexpr Kind EXPECTED[] = {Kind::Double, Kind::Int32};

// Returns the first error in the order of these tests, so a call with several faults is held to
// one error. Nothing returned means checkResults may index both inputs.
std::optional<ExpectedError> argumentError(const Call& call)
{
    const auto& in = call.inputs;
    if (in.size() != 2)
        return fuzz::wrongInputCount(MODULE, "2 inputs required.");
    if (call.nlhs > 1)
        return fuzz::tooManyOutputs(MODULE);
    const Named signal{MODULE, in[0], "signal", 1};
    if (auto error = fuzz::signalError(signal))
        return error;
    if (auto error = fuzz::emptyError(signal))
        return error;

    // Counted only once the signal has passed its own checks, so it is at least 1 here.
    const auto count = static_cast<std::int32_t>(in[0].elements());
    const Named breakpoints{MODULE, in[1], "breakpoints", 2};
    if (auto error = fuzz::listError(breakpoints))
        return error;
    // Entries must lie in 1 to count - 1: six samples allow 1 to 5, and one sample allows only a
    // list that is just its terminator.
    return fuzz::entryError(breakpoints, 1, count - 1, true);
}

void checkResults(const Call& call, const embedded::Outcome& outcome)
{
    const std::vector<double> signal = call.inputs[0].values<double>();
    const auto count = static_cast<std::int32_t>(signal.size());
    const std::vector<std::int32_t> breakpoints = fuzz::terminatedList(call.inputs[1]);

    // Zero-filled at full signal length, because all of it is compared with the gateway's output,
    // including whatever refineBreakpoints leaves unwritten.
    std::vector<std::int32_t> refined(signal.size(), 0);
    refineBreakpoints(signal.data(), count, breakpoints.data(), refined.data());

    const embedded::Array& result =
        fuzz::requireResult(call, outcome, 0, ElementClass::Int32, {signal.size(), 1});
    fuzz::requireElements(call, outcome, result, refined, "the refined list");

    const std::size_t entries = fuzz::requireListResult(call, outcome, refined, "the refined list");
    // breakpoints still holds its terminator, which entries leaves out: {2, -1} has size 2 and
    // must give 1 entry.
    if (entries + 1 != breakpoints.size())
        fuzz::finding(call, outcome, "the refined list has another length");
    for (std::size_t i = 0; i < entries; ++i) {
        const std::int32_t b = refined[i];
        if (std::abs(b - breakpoints[i]) > 1 || b < 1 || b > count - 1 || (i > 0 && b <= refined[i - 1]))
            fuzz::finding(call, outcome, "refined entry " + std::to_string(i + 1) + " out of place");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Call call = fuzz::decodeCall({data, size}, EXPECTED);
    // Runs before the arguments are judged, so faulty calls reach the gateway too.
    const embedded::Outcome outcome = fuzz::runChecked(mexFunction, call);
    if (const auto error = argumentError(call))
        fuzz::requireError(call, outcome, *error);
    else
        checkResults(call, outcome);
    return 0;
}
