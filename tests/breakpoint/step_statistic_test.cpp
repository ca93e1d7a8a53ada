#include "test_support.h"

#include <cfloat>

namespace {

using namespace testsupport;

struct Outcome {
    int status;
    std::vector<double> statistic;
};

// Runs the routine into a buffer pre-filled with GUARD_DOUBLE; an empty
// `weights` selects the unweighted form.
Outcome run(const std::vector<double>& signal, const std::vector<double>& weights, std::int32_t window)
{
    Outcome result{0, std::vector<double>(signal.size(), GUARD_DOUBLE)};
    result.status = stepStatistic(signal.data(), weights.empty() ? nullptr : weights.data(),
                                  static_cast<std::int32_t>(signal.size()), window,
                                  result.statistic.data());
    return result;
}

const std::vector<double> unweighted{};

TEST(StepStatistic, WindowLongerThanSignalWritesNothing)
{
    const std::vector<double> signal{1, 2, 3, 4};
    const std::vector<double> ones(4, 1.0);
    for (const std::int32_t window : {5, 6, INT32_MAX}) {
        for (const auto* weights : {&unweighted, &ones}) {
            SCOPED_TRACE(window);
            const Outcome r = run(signal, *weights, window);
            EXPECT_EQ(r.status, STATUS_WINDOW_TOO_LONG);
            EXPECT_TRUE(sameDoubles(r.statistic, std::vector<double>(4, GUARD_DOUBLE)));
        }
    }
}

// Values the running sums give exactly, so every expected double is known.
TEST(StepStatistic, ExactValues)
{
    const double r8 = std::sqrt(8.0);
    const double r6 = std::sqrt(6.0);
    const double r2 = std::sqrt(2.0);
    const std::vector<double> steps{0, 0, 0, 1, 1, 1};
    struct Case {
        const char* name;
        std::vector<double> signal;
        std::vector<double> weights;
        std::int32_t window;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"window equals count", {1, 2, 3, 4}, {}, 4, {0, 6 / r8, 8 / r8, 6 / r8}},
        {"ramp, window 2", {1, 2, 3, 4}, {}, 2, {0, 1.5, 2, 1.5}},
        {"ramp, window 2, unit weights", {1, 2, 3, 4}, {1, 1, 1, 1}, 2, {0, 1.5, 2, 1.5}},
        {"step, window 2", steps, {}, 2, {0, 0, 0.5, 1, 0.5, 0}},
        {"step, window 2, unit weights", steps, {1, 1, 1, 1, 1, 1}, 2, {0, 0, 0.5, 1, 0.5, 0}},
        {"step, window 3", steps, {}, 3, {0, 1 / r6, 2 / r6, 3 / r6, 2 / r6, 1 / r6}},
        // Weighted window 3 scales by sqrt(3 / 2) = 1; each value is the sum
        // of the two exact window means.
        {"step, window 3, unit weights", steps, {1, 1, 1, 1, 1, 1}, 3,
         {0, 1.0 / 3.0, 2.0 / 3.0, 1.0, -1.0 / 3.0 + 1.0, -2.0 / 3.0 + 1.0}},
        // Whole samples keep the running difference exact.
        {"window 1", {3, -1, 4, 1, -5, 9}, {}, 1,
         {0, -4 / r2, 5 / r2, -3 / r2, -6 / r2, 14 / r2}},
        {"window 0", {3, -1, 4}, {}, 0, {0, NaN, NaN}},
        {"window 0, weighted", {3, -1, 4}, {1, 2, 3}, 0, {0, NaN, NaN}},
        {"single sample, window 0", {7}, {}, 0, {0}},
        {"single sample, window 1", {7}, {}, 1, {0}},
        {"single sample, window 1, weighted", {7}, {0}, 1, {0}},
        // Windows 2 and 4 scale by 1; zero weight sums divide 0 by 0 (NaN)
        // or a nonzero sum by 0 (an infinity) at that position only.
        {"zero weight sum over zero", {1, 2, 3, 4, 5, 6}, {1, 1, 0, 0, 1, 1}, 2, {0, 1, NaN, 3, NaN, 1}},
        {"zero weight sum over nonzero", {1, 2, 3, 4}, {1, 1, 1, -1}, 2, {0, 1.5, -Inf, 1.5}},
        // Window 4 reflects at both ends: position 1 compares {3,2,6,4} with
        // x[-3..0] = {2,3,1,1}, position 5 compares x[5..8] = {8,8,4,6} with
        // {3,2,6,4}; only the samples of weight 2 count.
        {"weights 2 and 0 alternate, window 4", {1, 3, 2, 6, 4, 8}, {2, 0, 2, 0, 2, 0}, 4,
         {0, (-8.0 / 6.0 + 12.0 / 4.0) * r2, (-4.0 / 4.0 + 12.0 / 4.0) * r2,
          (-8.0 / 6.0 + 8.0 / 2.0) * r2, (-6.0 / 4.0 + 16.0 / 4.0) * r2,
          (-12.0 / 4.0 + 8.0 / 2.0) * r2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.signal, c.weights, c.window);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(sameDoubles(r.statistic, c.expected));
    }
}

// Weighted window 1 scales every difference of means by sqrt(1 / 2) = 0.
// A running weight sum that should be zero may miss it by rounding: here the
// right weight sum at position 4 is a tiny nonzero value, so that position
// is zero rather than NaN.
TEST(StepStatistic, WeightedWindowOneIsZeroWhereSumsAreFinite)
{
    const std::vector<double> signal{1, 2, 3, 4, 5, 6};
    const std::vector<double> weights{0.3, 2.9, 2.9, 0.3, 0, 2.9};
    const Outcome r = run(signal, weights, 1);
    ASSERT_EQ(r.status, 0);
    for (std::size_t i = 0; i < signal.size(); ++i)
        EXPECT_EQ(r.statistic[i], 0.0) << "position " << i;
}

// ((s + c) + c) - 2c is exactly 0 whenever c + c does not overflow.
TEST(StepStatistic, ConstantSignalGivesExactZeros)
{
    for (const double c : {0.0, -0.0, 1.0, -7.25, 0.1, 1e300, DBL_MAX / 2, -DBL_MAX / 2, 5e-324}) {
        const std::vector<double> signal(7, c);
        for (std::int32_t window = 1; window <= 7; ++window) {
            SCOPED_TRACE(describe(c) + ", window " + std::to_string(window));
            const Outcome r = run(signal, unweighted, window);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(sameDoubles(r.statistic, std::vector<double>(7, 0.0)));
        }
    }
}

// From the first update that reads a non-finite value on, every position is
// non-finite; the positions before it are untouched by it.
TEST(StepStatistic, NonFiniteValuesSpreadFromTheirFirstRead)
{
    std::vector<double> zeros(10, 0.0);
    std::vector<double> nanAt4 = zeros;
    nanAt4[4] = NaN;
    std::vector<double> infAt6 = zeros;
    infAt6[6] = Inf;
    std::vector<double> nanWeightAt5(10, 1.0);
    nanWeightAt5[5] = NaN;
    std::vector<double> nanWeightAt1(10, 1.0);
    nanWeightAt1[1] = NaN;
    struct Case {
        const char* name;
        std::vector<double> signal;
        std::vector<double> weights;
        std::int32_t window;
        std::size_t firstNonFinite;  // entering position d = i + n - 1 reaches it
    };
    const Case cases[] = {
        {"NaN sample, window 2", nanAt4, {}, 2, 3},
        {"NaN sample, window 1", nanAt4, {}, 1, 4},
        {"infinite sample, window 3", infAt6, {}, 3, 4},
        {"NaN sample, weighted, window 2", nanAt4, std::vector<double>(10, 1.0), 2, 3},
        {"NaN weight, window 3", zeros, nanWeightAt5, 3, 3},
        // Inside the first window of the weighted form: every position from 1.
        {"NaN weight in the first window", zeros, nanWeightAt1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.signal, c.weights, c.window);
        ASSERT_EQ(r.status, 0);
        for (std::size_t i = 0; i < r.statistic.size(); ++i)
            EXPECT_EQ(std::isfinite(r.statistic[i]), i < c.firstNonFinite) << "position " << i;
    }
}

}  // namespace
