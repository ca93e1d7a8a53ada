// velmora through the plug-in: results equal to the library's own, the
// shapes of the 32-bit array API, and every error it reports.
#include "case_support.h"

#include "breakpoint.h"

#include <cmath>

using embedded::Array;

namespace {

// A 3-by-4 signal with two steps, read down the columns as 12 samples.
const std::vector<double> SIGNAL = {0.5, 0.1, 0.3, 0.2, 4.1, 3.9, 4.2, 4.0, 1.0, 1.2, 0.9, 1.1};
// One weight for each sample of SIGNAL. The list must stay COUNT long, because fromLibrary passes
// only its bare pointer along with COUNT.
const std::vector<double> WEIGHTS = {1, 2, 1, 0.5, 1, 3, 1, 1, 2, 1, 0.25, 1};
// Has to equal the size of SIGNAL, 3 * 4 = 12, and of WEIGHTS. Nothing checks this, so change all
// three together.
constexpr std::int32_t COUNT = 12;

struct Expected {
    std::vector<double> statistic;
    // LIST_END in the first slot means that no extremum was found.
    std::vector<std::int32_t> extrema;
};

// Computes the reference by calling the library directly, without the plug-in. Null weights select
// the unweighted statistic, and the window is already a whole number here.
Expected fromLibrary(const double* weights, std::int32_t window)
{
    // The library receives raw pointers, so both buffers need their full COUNT elements
    // beforehand. The zero fill also gives a defined value to any slot that is not written, which
    // matters as whole vectors are compared.
    Expected expected{std::vector<double>(COUNT, 0.0), std::vector<std::int32_t>(COUNT, 0)};
    stepStatistic(SIGNAL.data(), weights, COUNT, window, expected.statistic.data());
    // Reads the statistic filled in by the call above, so the two calls cannot be swapped.
    findExtrema(expected.statistic.data(), COUNT, expected.extrema.data());
    return expected;
}

void matchesLibrary(const Modules& modules, CaseReport& report)
{
    // The window 3.7 is truncated to 3, with and without weights.
    for (const bool weighted : {false, true}) {
        const Expected expected = fromLibrary(weighted ? WEIGHTS.data() : nullptr, 3);
        // With an empty list the comparison of extrema below would prove very little, so a changed
        // SIGNAL must still produce at least one.
        report.expect(expected.extrema[0] != LIST_END, "the fixture has no extremum");
        // The unweighted call omits the third argument altogether. The weights go in as a 1-by-12
        // row beside a 3-by-4 signal, so their shapes differ and only the element counts agree.
        const auto arguments = weighted ? inputs(embedded::doubles(3, 4, SIGNAL),
                                                 embedded::doubleScalar(3.7),
                                                 embedded::doubles(1, COUNT, WEIGHTS))
                                        : inputs(embedded::doubles(3, 4, SIGNAL),
                                                 embedded::doubleScalar(3.7));
        const embedded::Outcome outcome = callModule(report, modules["velmora"], 2, arguments);
        expectReturned(report, outcome);
        // The result is a 12-by-1 column although the signal went in as 3-by-4.
        expectDoubleOutput(report, outcome, 0, {12, 1}, expected.statistic);
        expectInt32Output(report, outcome, 1, {12, 1}, expected.extrema);
    }
}

void noOutputRequested(const Modules& modules, CaseReport& report)
{
    const embedded::Outcome outcome = callModule(
        report, modules["velmora"], 0, inputs(embedded::doubleColumn(SIGNAL), embedded::doubleScalar(2)));
    expectReturned(report, outcome);
    // Output 0 is checked even though the call asked for 0 outputs.
    expectDoubleOutput(report, outcome, 0, {12, 1}, fromLibrary(nullptr, 2).statistic);
}

void windowLongerThanSignal(const Modules& modules, CaseReport& report)
{
    // A window of 4 over 3 samples is a valid call, not an error.
    const embedded::Outcome outcome =
        callModule(report, modules["velmora"], 2,
                   inputs(embedded::doubleColumn({1, 2, 3}), embedded::doubleScalar(4)));
    expectReturned(report, outcome);
    expectDoubleOutput(report, outcome, 0, {3, 1}, {0, 0, 0});
    expectInt32Output(report, outcome, 1, {3, 1}, {LIST_END, 0, 0});
}

void emptySignal(const Modules& modules, CaseReport& report)
{
    // An empty signal is accepted, unlike the empty window in errors, which must give
    // velmora:empty.
    const embedded::Outcome outcome = callModule(
        report, modules["velmora"], 2, inputs(embedded::doubles(0, 0, {}), embedded::doubleScalar(2)));
    expectReturned(report, outcome);
    expectDoubleOutput(report, outcome, 0, {0, 1}, {});
    expectInt32Output(report, outcome, 1, {0, 1}, {});
}

// Runs a table of bad calls, each of which must fail with its own identifier.
void errors(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        const char* identifier;
    };
    // Valid arguments shared by the rows, so that a row departs from a good call only in the point
    // it tests.
    const auto signal = [] { return embedded::doubleColumn(SIGNAL); };
    const auto window = [] { return embedded::doubleScalar(2); };
    // The weights row has 11 values for 12 samples. In the first size row, 65536 * 32768 =
    // 2147483648, one more than a signed 32-bit integer can hold.
    Row rows[] = {
        {1, inputs(signal()), "velmora:nargin"},
        {1, inputs(signal(), window(), signal(), signal()), "velmora:nargin"},
        {3, inputs(signal(), window()), "velmora:nargout"},
        {1, inputs(embedded::int32Column({1, 2, 3}), window()), "velmora:notDouble"},
        {1, inputs(signal(), embedded::doubles(0, 1, {})), "velmora:empty"},
        {1, inputs(signal(), embedded::doubleScalar(std::nan(""))), "velmora:window"},
        {1, inputs(signal(), window(), embedded::doubleColumn(std::vector<double>(COUNT - 1, 1.0))),
         "velmora:weights"},
        // 2^31 samples, and 2^32, whose element count wraps to 0 in a
        // 32-bit size_t: both are refused from the rows and columns alone.
        {1, inputs(Array::withoutData(embedded::ElementClass::Double, {65536, 32768}), window()),
         "velmora:tooLarge"},
        {1, inputs(Array::withoutData(embedded::ElementClass::Double, {65536, 65536}), window()),
         "velmora:tooLarge"},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["velmora"], row.nlhs, row.arguments);
        expectError(report, outcome, row.identifier);
    }
}

const Case CASES[] = {
    {"results of a 3-by-4 signal equal the library's, with and without weights", matchesLibrary},
    {"with no output requested the statistic still arrives", noOutputRequested},
    {"a window longer than the signal leaves zeros and an empty list", windowLongerThanSignal},
    {"an empty signal gives 0-by-1 results", emptySignal},
    {"errors: identifiers", errors},
};

}  // namespace

// The span only refers to CASES, which has static storage, so it stays valid after the return.
std::span<const Case> velmoraCases()
{
    return CASES;
}
