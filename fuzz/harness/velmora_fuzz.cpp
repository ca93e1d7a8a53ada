// Fuzzes the velmora gateway in the embedded host. Every call must end in
// the error its arguments call for, or return a count-by-1 double statistic
// (and, when asked for, a count-by-1 int32 extrema list) equal to what the
// library computes from the same data.
#include "breakpoint.h"
#include "call_checks.h"

#include <algorithm>
#include <cmath>

namespace {

using embedded::ElementClass;
using fuzz::Call;
using fuzz::ExpectedError;
using fuzz::Named;

const char* const MODULE = "velmora";
constexpr fuzz::Kind EXPECTED[] = {fuzz::Kind::Double, fuzz::Kind::Double, fuzz::Kind::Double};

std::optional<ExpectedError> argumentError(const Call& call)
{
    const auto& in = call.inputs;
    if (in.size() != 2 && in.size() != 3)
        return fuzz::wrongInputCount(MODULE, "2 or 3 inputs required.");
    if (call.nlhs > 2)
        return fuzz::tooManyOutputs(MODULE);
    if (auto error = fuzz::signalError({MODULE, in[0], "signal", 1}))
        return error;

    const Named window{MODULE, in[1], "window", 2};
    if (auto error = fuzz::doubleScalarError(window))
        return error;
    const double truncated = std::trunc(in[1].values<double>()[0]);
    if (!(truncated >= 0.0 && truncated <= 2147483647.0))
        return window.error("window",
                            "window (input 2) must be finite and truncate to an integer from 0 to "
                            "2147483647.",
                            true);

    if (in.size() == 3) {
        const Named weights{MODULE, in[2], "weights", 3};
        if (auto error = fuzz::doubleError(weights))
            return error;
        const std::size_t count = in[0].elements();
        if (in[2].elements() < count)
            return weights.error("weights",
                                 "weights (input 3) must have at least as many elements as signal (" +
                                     std::to_string(count) + ").",
                                 true);
    }
    return std::nullopt;
}

void checkResults(const Call& call, const embedded::Outcome& outcome)
{
    const std::vector<double> signal = call.inputs[0].values<double>();
    const auto count = static_cast<std::int32_t>(signal.size());
    const auto window = static_cast<std::int32_t>(call.inputs[1].values<double>()[0]);
    std::vector<double> weights;
    if (call.inputs.size() == 3)
        weights = call.inputs[2].values<double>();

    // The library on zero-filled buffers, as the host creates them.
    std::vector<double> statistic(signal.size(), 0.0);
    std::vector<std::int32_t> extrema(signal.size(), 0);
    if (count > 0) {
        stepStatistic(signal.data(), call.inputs.size() == 3 ? weights.data() : nullptr, count,
                      window, statistic.data());
        findExtrema(statistic.data(), count, extrema.data());
    }

    const std::vector<std::size_t> column = {signal.size(), 1};
    fuzz::requireElements(call, outcome,
                          fuzz::requireResult(call, outcome, 0, ElementClass::Double, column),
                          statistic, "the statistic");
    if (call.nlhs >= 2)
        fuzz::requireElements(call, outcome,
                              fuzz::requireResult(call, outcome, 1, ElementClass::Int32, column),
                              extrema, "the extrema");
    if (count == 0)
        return;

    // What the results promise whatever the data: the statistic starts at
    // 0; the extrema are distinct inner positions where it is non-zero, and
    // ascending unless a NaN in the statistic held back a plateau's report.
    if (statistic[0] != 0.0)
        fuzz::finding(call, outcome, "the statistic does not start at 0");
    const bool anyNaN = std::any_of(statistic.begin(), statistic.end(),
                                    [](double v) { return std::isnan(v); });
    std::vector<bool> reported(signal.size(), false);
    const std::size_t entries = fuzz::requireListResult(call, outcome, extrema, "the extrema");
    for (std::size_t i = 0; i < entries; ++i) {
        const std::int32_t p = extrema[i];
        if (p < 1 || p > count - 2 || reported[p] || !(statistic[p] > 0.0 || statistic[p] < 0.0))
            fuzz::finding(call, outcome, "extremum " + std::to_string(p) + " is no extremum");
        if (!anyNaN && i > 0 && p <= extrema[i - 1])
            fuzz::finding(call, outcome, "the extrema are not ascending");
        reported[p] = true;
    }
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
