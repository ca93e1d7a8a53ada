// The refinement against two independent computations on random input: fresh
// sum and deviation passes for every candidate (bit for bit, ties and the
// ceiling included), and an exact search of its definition in integers.
#include "test_support.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace testsupport;

// Sum of squared deviations from the mean: one pass for the sum, a second
// for the deviations, each value rounded as it is stored.
double deviation(const std::vector<double>& x, std::int64_t first, std::int64_t last)
{
    double sum = 0.0;
    for (std::int64_t t = first; t <= last; ++t)
        sum = sum + x[t];
    const double mean = sum / static_cast<double>(last - first + 1);
    double squares = 0.0;
    for (std::int64_t t = first; t <= last; ++t) {
        const double d = x[t] - mean;
        squares = squares + d * d;
    }
    return squares;
}

std::vector<std::int32_t> passesRefinement(const std::vector<double>& x, std::vector<std::int32_t> r)
{
    const std::int64_t count = static_cast<std::int64_t>(x.size());
    for (std::size_t j = 0; r[j] != LIST_END; ++j) {
        const std::int64_t b = r[j];
        const std::int64_t left = j == 0 ? b : b - r[j - 1];
        const std::int64_t right = r[j + 1] == LIST_END ? count - b : r[j + 1] - b;
        double best = REFINE_COST_CEILING;
        int shift = 0;
        for (int k = -1; k <= 1; ++k) {
            if (k == -1 && left == 1)
                continue;
            if (k == 1 && right == 1)
                continue;
            const double cost = deviation(x, b - left, b + k - 1) + deviation(x, b + k, b + right - 1);
            if (cost < best) {
                best = cost;
                shift = k;
            }
        }
        r[j] = static_cast<std::int32_t>(b + shift);
    }
    return r;
}

std::vector<std::int32_t> libraryRefinement(const std::vector<double>& x, const std::vector<std::int32_t>& list)
{
    std::vector<std::int32_t> refined(list.size(), GUARD);
    EXPECT_EQ(refineBreakpoints(x.data(), static_cast<std::int32_t>(x.size()), list.data(), refined.data()), 0);
    return refined;
}

// Signals whose costs sometimes straddle the ceiling: a random kind of
// signal times a random power of ten.
std::vector<double> scaledSignal(Random& random, std::size_t count)
{
    std::vector<double> x = random.signal(count);
    if (random.chance(0.3)) {
        const double scale = std::pow(10.0, random.integer(1, 4));
        for (double& v : x)
            v *= scale;
    }
    return x;
}

TEST(RefineBreakpointsReference, MatchesFreshPassesBitForBit)
{
    Random random(31337);
    for (int trial = 0; trial < 5000; ++trial) {
        const std::int32_t count = random.integer(2, 70);
        const std::vector<double> x = scaledSignal(random, count);
        const std::vector<std::int32_t> list = random.ascendingList(1, count - 1);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", count " + std::to_string(count) + ", list " +
                     ::testing::PrintToString(list));
        const std::vector<std::int32_t> actual = libraryRefinement(x, list);
        ASSERT_EQ(actual, passesRefinement(x, list));
        for (std::size_t j = 0; list[j] != LIST_END; ++j)
            ASSERT_LE(std::abs(actual[j] - list[j]), 1);
    }
}

// n times the summed squared deviation of x[first..last], n the length:
// n * sum(x^2) - sum(x)^2, exact for whole samples.
std::int64_t scaledDeviation(const std::vector<std::int64_t>& x, std::int64_t first, std::int64_t last)
{
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    for (std::int64_t t = first; t <= last; ++t) {
        sum += x[t];
        squares += x[t] * x[t];
    }
    return (last - first + 1) * squares - sum * sum;
}

// A cost as an exact fraction.
struct Fraction {
    std::int64_t numerator;
    std::int64_t denominator;
};

// The definition, searched exactly: each breakpoint goes to the candidate
// whose two nonempty segments have the least total squared deviation. Returns
// false when two candidates come within a relative 1e-9 of each other, where
// rounding may decide.
bool exactRefinement(const std::vector<std::int64_t>& x, std::vector<std::int32_t>& r)
{
    const std::int64_t count = static_cast<std::int64_t>(x.size());
    for (std::size_t j = 0; r[j] != LIST_END; ++j) {
        const std::int64_t b = r[j];
        const std::int64_t start = j == 0 ? 0 : r[j - 1];
        const std::int64_t end = r[j + 1] == LIST_END ? count : r[j + 1];
        bool chosen = false;
        Fraction best{0, 1};
        int shift = 0;
        for (int k = -1; k <= 1; ++k) {
            const std::int64_t split = b + k;
            if (split - start < 1 || end - split < 1)
                continue;
            const std::int64_t nl = split - start;
            const std::int64_t nr = end - split;
            // left / nl + right / nr as one fraction.
            const Fraction cost{scaledDeviation(x, start, split - 1) * nr + scaledDeviation(x, split, end - 1) * nl,
                                nl * nr};
            if (chosen) {
                const std::int64_t lhs = cost.numerator * best.denominator;
                const std::int64_t rhs = best.numerator * cost.denominator;
                if (std::abs(static_cast<double>(lhs - rhs)) <= 1e-9 * static_cast<double>(std::max(lhs, rhs)))
                    return false;
                if (lhs > rhs)
                    continue;
            }
            chosen = true;
            best = cost;
            shift = k;
        }
        r[j] = static_cast<std::int32_t>(b + shift);
    }
    return true;
}

TEST(RefineBreakpointsReference, MatchesAnExactSearchWhereNoTiesAreNear)
{
    Random random(2718);
    int compared = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::int32_t count = random.integer(2, 40);
        std::vector<std::int64_t> whole(count);
        std::vector<double> x(count);
        std::int64_t level = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (random.chance(0.2))
                level = random.integer(0, 12);
            whole[i] = level + random.integer(0, 3);
            x[i] = static_cast<double>(whole[i]);
        }
        const std::vector<std::int32_t> list = random.ascendingList(1, count - 1);
        std::vector<std::int32_t> expected = list;
        if (!exactRefinement(whole, expected))
            continue;
        ++compared;
        SCOPED_TRACE("signal " + ::testing::PrintToString(whole) + ", list " + ::testing::PrintToString(list));
        ASSERT_EQ(libraryRefinement(x, list), expected);
    }
    // Near ties must not have filtered out most of the trials.
    EXPECT_GT(compared, 1000);
}

}  // namespace
