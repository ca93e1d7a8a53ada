// The tessard gateway in the embedded host: the merged list and its shape,
// the private copy of the extrema, the room of the result, and every error
// with its identifier.
#include "gateway_test_support.h"

#include <cmath>
#include <limits>

using embedded::Array;
using embedded::ElementClass;
using embedded::Outcome;
using gateway_test::cleanSuccess;
using gateway_test::filledArray;
using gateway_test::inputs;
using gateway_test::int32Result;

namespace {

// Positions count from zero. The values at the extrema 1, 3, 5, 7 and 9 are 3, -4, 5, -2 and 1.5:
// both signs, one magnitude exactly at the usual threshold of 2 and one below it.
const std::vector<double> STATISTIC = {0, 3, -0.5, -4, 0.2, 5, 0.1, -2, 0, 1.5};
const std::vector<std::int32_t> EXTREMA = {1, 3, 5, 7, 9, -1};
// Chosen against a tolerance of 1: 3 and 5 lie next to breakpoint 4, 7 and 9 next to breakpoint 8,
// and only 1 is near neither.
const std::vector<std::int32_t> BREAKPOINTS = {4, 8, -1};

Array statistic10() { return embedded::doubleColumn(STATISTIC); }
Array extrema() { return embedded::int32Column(EXTREMA); }
// A row, while the extrema are a column, so the ordinary cases already cover both shapes of list.
Array breakpoints() { return embedded::int32s(1, BREAKPOINTS.size(), BREAKPOINTS); }
Array threshold(double value) { return embedded::doubleScalar(value); }
Array tolerance(std::int32_t value) { return embedded::int32Scalar(value); }

// Ten elements: the list, then zeros.
std::vector<std::int32_t> padded(std::vector<std::int32_t> list, std::size_t count = 10)
{
    // The caller writes the terminator as part of the list and the zeros follow it. They are
    // compared as well, so the gateway has to clear the rest of its result.
    list.resize(count, 0);
    return list;
}

// Holds arrays, so it can be moved but not copied. `dims` is given separately from `result`
// because the result takes the shape of the statistic, which its elements alone do not tell.
struct MergeCase {
    const char* name;
    embedded::Array statistic, extrema, breakpoints, threshold, tolerance;
    std::vector<std::size_t> dims;
    std::vector<std::int32_t> result;
};

TEST(TessardGateway, MergesTheCandidatesThatReachTheThreshold)
{
    const double nan = std::nan("");
    const std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
    // Filled with push_back, which moves each temporary in. A braced list for the vector would
    // have to copy its elements.
    std::vector<MergeCase> cases;
    // The magnitude is what counts: -4 at 3 and -2 at 7 reach the threshold of 2, and 1.5 at 9
    // does not. Of the remaining 1, 3, 5 and 7, those at a distance of 1 or less from a breakpoint
    // are dropped, which leaves 1 to be merged with 4 and 8.
    cases.push_back({"3 and 5 near 4, 7 near 8, 9 too weak", statistic10(), extrema(), breakpoints(),
                     threshold(2), tolerance(1), {10, 1}, padded({1, 4, 8, -1})});
    // Without breakpoints nothing can be too near, so the threshold alone decides. Position 7
    // stays because a magnitude equal to the threshold reaches it.
    cases.push_back({"first call of an analysis", statistic10(), extrema(), embedded::int32Scalar(-1),
                     threshold(2), tolerance(0), {10, 1}, padded({1, 3, 5, 7, -1})});
    // The positions are those of the elements in column-major order, so the list is the same as
    // for the column and only the shape of the result differs.
    cases.push_back({"2-by-5 statistic", embedded::doubles(2, 5, STATISTIC), extrema(), breakpoints(),
                     threshold(2), tolerance(1), {2, 5}, padded({1, 4, 8, -1})});
    // Every comparison with NaN is false. The condition therefore has to be put as "keep if it
    // reaches the threshold"; put as "drop if it is below", it would keep all the candidates.
    cases.push_back({"NaN threshold keeps no candidate", statistic10(), extrema(), breakpoints(),
                     threshold(nan), tolerance(1), {10, 1}, padded({4, 8, -1})});
    cases.push_back({"threshold 0 keeps every candidate", statistic10(), extrema(),
                     embedded::int32Scalar(-1), threshold(0), tolerance(1), {10, 1},
                     padded({1, 3, 5, 7, 9, -1})});
    cases.push_back({"negative threshold keeps every candidate", statistic10(), extrema(),
                     embedded::int32Scalar(-1), threshold(-3), tolerance(1), {10, 1},
                     padded({1, 3, 5, 7, 9, -1})});
    // Zeros after the terminator would be candidate 0, which threshold 0 keeps.
    cases.push_back({"extrema as velmora returns them", statistic10(),
                     embedded::int32Column(padded(EXTREMA)), embedded::int32Scalar(-1), threshold(0),
                     tolerance(0), {10, 1}, padded({1, 3, 5, 7, 9, -1})});
    // The second values would show if they were used: a threshold of 100 or a tolerance of 50
    // would drop every candidate, 1 included.
    cases.push_back({"only the first threshold and tolerance count", statistic10(), extrema(),
                     breakpoints(), embedded::doubleColumn({2, 100}), embedded::int32s(1, 2, {1, 50}),
                     {10, 1}, padded({1, 4, 8, -1})});
    // Adding this tolerance to a breakpoint, as in 4 + 2147483647, does not fit an int32. The
    // distance has to be compared without such an overflow, or candidates would be kept.
    cases.push_back({"largest tolerance drops every candidate", statistic10(), extrema(),
                     breakpoints(), threshold(2), tolerance(maxInt), {10, 1}, padded({4, 8, -1})});
    // No distance is -1 or less, so even the direct neighbours of a breakpoint stay: 3, 4 and 5
    // stand side by side in the result.
    cases.push_back({"negative tolerance drops nothing", statistic10(), extrema(), breakpoints(),
                     threshold(2), tolerance(-1), {10, 1}, padded({1, 3, 4, 5, 7, 8, -1})});
    // Breakpoints, unlike extrema, are not held to the positions of the statistic, so they must
    // not be used to index it. They still take their place in ascending order, -5 before the first
    // candidate and 20 and 30 after the last.
    cases.push_back({"breakpoints beyond the statistic are only compared", statistic10(), extrema(),
                     embedded::int32Column({-5, 20, 30, -1}), threshold(2), tolerance(1), {10, 1},
                     padded({-5, 1, 3, 5, 7, 20, 30, -1})});
    // Three candidates and the terminator take all four slots. This is the largest list that fits,
    // one entry short of the noRoom error tested below.
    cases.push_back({"the list and its terminator fill the result exactly",
                     embedded::doubleColumn({0, 5, 5, 5}), embedded::int32Column({1, 2, 3, -1}),
                     embedded::int32Scalar(-1), threshold(1), tolerance(0), {4, 1}, {1, 2, 3, -1}});

    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = embedded::call(
            mexFunction, 1, {c.statistic, c.extrema, c.breakpoints, c.threshold, c.tolerance});
        // The checks stop the test here if the call failed, so that outputs[0] is read only when
        // it exists.
        ASSERT_TRUE(cleanSuccess(outcome));
        ASSERT_EQ(outcome.outputs.size(), 1u);
        EXPECT_TRUE(int32Result(outcome.outputs[0], c.dims, c.result));
        // The private copy of the extrema is the one buffer taken, and it is
        // given back.
        EXPECT_EQ(outcome.arraysCreated, 1);
        EXPECT_EQ(outcome.blocksAllocated, 1);
    }
}

TEST(TessardGateway, StoresTheResultWithOrWithoutARequestedOutput)
{
    // The result must be the same whether or not the caller names an output, in its shape and
    // zeros too.
    for (const int nlhs : {0, 1}) {
        SCOPED_TRACE(nlhs);
        const Outcome outcome = embedded::call(
            mexFunction, nlhs, {statistic10(), extrema(), breakpoints(), threshold(2), tolerance(1)});
        ASSERT_TRUE(cleanSuccess(outcome));
        ASSERT_EQ(outcome.outputs.size(), 1u);
        EXPECT_TRUE(int32Result(outcome.outputs[0], {10, 1}, padded({1, 4, 8, -1})));
    }
}

TEST(TessardGateway, ReportsAResultWithoutRoomAfterFreeingItsCopy)
{
    const char* const message =
        "the merged list and its terminator need more than 3 slots (the elements of statistic).";
    // Plain vectors rather than arrays, since each case runs once in each error mode and builds
    // its input arrays anew.
    const struct {
        const char* name;
        // Each case needs three entries and a terminator, four slots where the statistic has
        // three. They differ in where the entries come from: candidates alone, breakpoints alone,
        // or both. In the last, tolerance 0 keeps candidates 0 and 2 although they lie next to
        // breakpoint 1.
        std::vector<std::int32_t> extrema, breakpoints;
    } cases[] = {
        {"every position a candidate", {0, 1, 2, -1}, {-1}},
        {"every position a breakpoint", {-1}, {0, 1, 2, -1}},
        {"breakpoints and candidates together", {0, 2, -1}, {1, -1}},
    };
    // Not done with expectErrors, which demands that no buffer was taken. This error appears only
    // during the merge, when the copy of the extrema exists. In the longjmp mode no destructor
    // would free it, so it has to be given back before the error is raised.
    for (const embedded::ErrorMode mode : {embedded::ErrorMode::Exception, embedded::ErrorMode::LongJump}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome outcome = embedded::call(
                mexFunction, 1,
                {embedded::doubleColumn({5, 5, 5}), embedded::int32Column(c.extrema),
                 embedded::int32Column(c.breakpoints), threshold(1), tolerance(0)},
                mode);
            // The guards of the result show that nothing went past its end.
            EXPECT_TRUE(gateway_test::raised(outcome, "tessard:noRoom", message));
            // Shows that the error did come after the copy was taken; without this, a refusal at
            // an earlier point would pass as well.
            EXPECT_EQ(outcome.blocksAllocated, 1);
        }
    }
}

constexpr const char* NARGIN = "5 inputs required.";
constexpr const char* NARGOUT = "Too many output arguments";

TEST(TessardGateway, CountChecksComeFirstInputsBeforeOutputs)
{
    // A complete and valid set of inputs, so that with two outputs asked for, the number of
    // outputs is all there is to refuse.
    const auto five = [] { return inputs(statistic10(), extrema(), breakpoints(), threshold(2), tolerance(1)); };
    // Two cases fix the order. Four inputs with two outputs must report the inputs. Two outputs
    // with the extrema in all five places must report the outputs, although the first input is not
    // even a double array.
    gateway_test::expectErrors(mexFunction, {
        {"no input", 0, [] { return std::vector<Array>{}; }, "tessard:nargin", NARGIN},
        {"four inputs", 1, [] { return inputs(statistic10(), extrema(), breakpoints(), threshold(2)); },
         "tessard:nargin", NARGIN},
        {"six inputs", 0, [] { return inputs(statistic10(), extrema(), breakpoints(), threshold(2), tolerance(1), tolerance(1)); },
         "tessard:nargin", NARGIN},
        {"four inputs, two outputs", 2, [] { return inputs(statistic10(), extrema(), breakpoints(), threshold(2)); },
         "tessard:nargin", NARGIN},
        {"two outputs", 2, five, "tessard:nargout", NARGOUT},
        {"two outputs, bad arguments", 2, [] { return inputs(extrema(), extrema(), extrema(), extrema(), extrema()); },
         "tessard:nargout", NARGOUT},
    });
}

TEST(TessardGateway, RefusesEveryArgumentOutsideItsDomain)
{
    // The texts used by several cases are named here; those used once stand with their case. Each
    // names the argument and its number, counted from 1.
    constexpr const char* STATISTIC_CLASS =
        "statistic (input 1) must be a real, non-sparse double array.";
    constexpr const char* STATISTIC_EMPTY = "statistic (input 1) must have at least one element.";
    constexpr const char* EXTREMA_CLASS = "extrema (input 2) must be a real int32 array.";
    constexpr const char* EXTREMA_OPEN = "extrema (input 2) holds no terminator -1.";
    constexpr const char* BREAKPOINTS_CLASS = "breakpoints (input 3) must be a real int32 array.";
    // Each helper replaces one argument, or the two scalars together, in an otherwise valid call.
    // The error then has to come from what the case passed in.
    const auto withStatistic = [](Array s) {
        return inputs(std::move(s), extrema(), breakpoints(), threshold(2), tolerance(1));
    };
    const auto withExtrema = [](Array e) {
        return inputs(statistic10(), std::move(e), breakpoints(), threshold(2), tolerance(1));
    };
    const auto withBreakpoints = [](Array b) {
        return inputs(statistic10(), extrema(), std::move(b), threshold(2), tolerance(1));
    };
    // Takes both scalars, so a case has to pass a valid value for the one it does not test.
    const auto withScalars = [](Array t, Array tol) {
        return inputs(statistic10(), extrema(), breakpoints(), std::move(t), std::move(tol));
    };
    // The int64 and complex extrema consist of -1 only, so a terminator is there and the class is
    // what fails. Empty extrema report the absent terminator, while an empty statistic, threshold
    // or tolerance has an error of its own. With ten values the positions run from 0 to 9, so 10
    // is the first refused. The last three cases each break two neighbouring arguments, and the
    // earlier one must be reported.
    gateway_test::expectErrors(mexFunction, {
        {"single statistic", 1, [=] { return withStatistic(filledArray<float>(ElementClass::Single, {10, 1}, 1.0f)); },
         "tessard:notDouble", STATISTIC_CLASS},
        {"int32 statistic", 1, [=] { return withStatistic(embedded::int32Column({1, 2})); },
         "tessard:notDouble", STATISTIC_CLASS},
        {"complex statistic", 1, [=] { return withStatistic(filledArray<double>(ElementClass::Double, {10, 1}, 1.0, true)); },
         "tessard:notDouble", STATISTIC_CLASS},
        {"sparse statistic", 1, [=] { return withStatistic(filledArray<double>(ElementClass::Double, {10, 1}, 1.0, false, true)); },
         "tessard:notDouble", STATISTIC_CLASS},
        {"2^31 statistic values", 1, [=] { return withStatistic(Array::withoutData(ElementClass::Double, {1, 2147483648u})); },
         "tessard:tooLarge", "statistic (input 1) has more than 2147483647 elements."},
        {"0-by-0 statistic", 1, [=] { return withStatistic(Array(ElementClass::Double, {0, 0})); },
         "tessard:empty", STATISTIC_EMPTY},
        {"0-by-10 statistic", 1, [=] { return withStatistic(Array(ElementClass::Double, {0, 10})); },
         "tessard:empty", STATISTIC_EMPTY},
        {"double extrema", 1, [=] { return withExtrema(embedded::doubleColumn({1, 3, -1})); },
         "tessard:notInt32", EXTREMA_CLASS},
        {"int64 extrema", 1, [=] { return withExtrema(filledArray<std::int64_t>(ElementClass::Int64, {2, 1}, -1)); },
         "tessard:notInt32", EXTREMA_CLASS},
        {"complex extrema", 1, [=] { return withExtrema(filledArray<std::int32_t>(ElementClass::Int32, {2, 1}, -1, true)); },
         "tessard:notInt32", EXTREMA_CLASS},
        {"extrema without terminator", 1, [=] { return withExtrema(embedded::int32Column({1, 3, 5})); },
         "tessard:noTerminator", EXTREMA_OPEN},
        {"empty extrema", 1, [=] { return withExtrema(Array(ElementClass::Int32, {0, 0})); },
         "tessard:noTerminator", EXTREMA_OPEN},
        {"extremum at the count", 1, [=] { return withExtrema(embedded::int32Column({1, 3, 10, -1})); },
         "tessard:badEntry", "extrema (input 2) element 3 is 10; entries must lie from 0 to 9."},
        {"negative extremum", 1, [=] { return withExtrema(embedded::int32Column({-2, -1})); },
         "tessard:badEntry", "extrema (input 2) element 1 is -2; entries must lie from 0 to 9."},
        {"double breakpoints", 1, [=] { return withBreakpoints(embedded::doubleColumn({4, 8, -1})); },
         "tessard:notInt32", BREAKPOINTS_CLASS},
        {"breakpoints without terminator", 1, [=] { return withBreakpoints(embedded::int32Column({4, 8})); },
         "tessard:noTerminator", "breakpoints (input 3) holds no terminator -1."},
        {"int32 threshold", 1, [=] { return withScalars(embedded::int32Scalar(2), tolerance(1)); },
         "tessard:notDouble", "threshold (input 4) must be a real, non-sparse double array."},
        {"empty threshold", 1, [=] { return withScalars(Array(ElementClass::Double, {1, 0}), tolerance(1)); },
         "tessard:empty", "threshold (input 4) must have at least one element."},
        {"double tolerance", 1, [=] { return withScalars(threshold(2), embedded::doubleScalar(1)); },
         "tessard:notInt32", "tolerance (input 5) must be a real int32 array."},
        {"empty tolerance", 1, [=] { return withScalars(threshold(2), Array(ElementClass::Int32, {0, 1})); },
         "tessard:empty", "tolerance (input 5) must have at least one element."},
        // Arguments are checked in input order.
        {"empty statistic, bad extremum", 1, [] { return inputs(Array(ElementClass::Double, {0, 0}), embedded::int32Column({7, -1}), breakpoints(), threshold(2), tolerance(1)); },
         "tessard:empty", STATISTIC_EMPTY},
        {"bad extremum, open breakpoints", 1, [] { return inputs(statistic10(), embedded::int32Column({12, -1}), embedded::int32Column({4}), threshold(2), tolerance(1)); },
         "tessard:badEntry", "extrema (input 2) element 1 is 12; entries must lie from 0 to 9."},
        {"open breakpoints, bad threshold", 1, [] { return inputs(statistic10(), extrema(), embedded::int32Column({4}), embedded::int32Scalar(1), tolerance(1)); },
         "tessard:noTerminator", "breakpoints (input 3) holds no terminator -1."},
    });
}

}  // namespace
