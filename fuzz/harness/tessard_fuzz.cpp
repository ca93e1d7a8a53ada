// Fuzzes the tessard gateway in the embedded host. Every call must end in
// the error its arguments call for, in tessard:noRoom exactly when the
// library finds no room for the merged list, or return an int32 array
// shaped like the statistic that equals the library's merge of the same data.
#include "breakpoint.h"
#include "call_checks.h"

#include <algorithm>

namespace {

using embedded::ElementClass;
using fuzz::Call;
using fuzz::ExpectedError;
using fuzz::Kind;
using fuzz::Named;

const char* const MODULE = "tessard";
constexpr Kind EXPECTED[] = {Kind::Double, Kind::Int32, Kind::Int32, Kind::Double, Kind::Int32};

std::optional<ExpectedError> argumentError(const Call& call)
{
    const auto& in = call.inputs;
    if (in.size() != 5)
        return fuzz::wrongInputCount(MODULE, "5 inputs required.");
    if (call.nlhs > 1)
        return fuzz::tooManyOutputs(MODULE);
    const Named statistic{MODULE, in[0], "statistic", 1};
    if (auto error = fuzz::signalError(statistic))
        return error;
    if (auto error = fuzz::emptyError(statistic))
        return error;

    const auto count = static_cast<std::int32_t>(in[0].elements());
    const Named extrema{MODULE, in[1], "extrema", 2};
    if (auto error = fuzz::listError(extrema))
        return error;
    if (auto error = fuzz::entryError(extrema, 0, count - 1, false))
        return error;
    if (auto error = fuzz::listError({MODULE, in[2], "breakpoints", 3}))
        return error;
    if (auto error = fuzz::doubleScalarError({MODULE, in[3], "threshold", 4}))
        return error;
    return fuzz::int32ScalarError({MODULE, in[4], "tolerance", 5});
}

// Whether `part` occurs in `whole` in its order.
bool isSubsequence(std::span<const std::int32_t> part, std::span<const std::int32_t> whole)
{
    auto at = whole.begin();
    for (const std::int32_t entry : part) {
        at = std::find(at, whole.end(), entry);
        if (at == whole.end())
            return false;
        ++at;
    }
    return true;
}

void checkResults(const Call& call, const embedded::Outcome& outcome)
{
    const embedded::Array& input = call.inputs[0];
    const std::vector<double> statistic = input.values<double>();
    const auto count = static_cast<std::int32_t>(statistic.size());
    std::vector<std::int32_t> kept = fuzz::terminatedList(call.inputs[1]);
    const std::vector<std::int32_t> breakpoints = fuzz::terminatedList(call.inputs[2]);
    const double threshold = call.inputs[3].values<double>()[0];
    const std::int32_t tolerance = call.inputs[4].values<std::int32_t>()[0];

    thresholdList(statistic.data(), threshold, kept.data());
    std::vector<std::int32_t> merged(statistic.size(), 0);
    if (mergeLists(breakpoints.data(), kept.data(), tolerance, count, merged.data()) ==
        STATUS_NO_ROOM) {
        fuzz::requireError(call, outcome,
                           {"tessard:noRoom",
                            "the merged list and its terminator need more than " +
                                std::to_string(count) + " slots (the elements of statistic).",
                            true},
                           false);
        return;
    }

    // Rows, and columns as the product of the other dimensions.
    const std::vector<std::size_t> shape = {input.dims()[0], statistic.size() / input.dims()[0]};
    const embedded::Array& result = fuzz::requireResult(call, outcome, 0, ElementClass::Int32, shape);
    fuzz::requireElements(call, outcome, result, merged, "the merged list");

    // Every breakpoint stays, in its order.
    const std::size_t entries = fuzz::requireListResult(call, outcome, merged, "the merged list");
    if (!isSubsequence(std::span(breakpoints).first(breakpoints.size() - 1),
                       std::span(merged).first(entries)))
        fuzz::finding(call, outcome, "the merged list lost a breakpoint");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Call call = fuzz::decodeCall({data, size}, EXPECTED);
    const embedded::Outcome outcome = fuzz::runChecked(mexFunction, call);
    if (const auto error = argumentError(call))
        fuzz::requireError(call, outcome, *error);
    else
        checkResults(call, outcome);
    return 0;
}
