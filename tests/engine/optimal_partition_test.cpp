// The pruned optimal partitioning against the plain recursion over every
// admissible segmentation, on small seeded traces with random candidates,
// penalties and minimum lengths.
#include "optimal_partition.h"
#include "prepared_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace {

double segmentCost(const std::vector<double>& z, std::int64_t a, std::int64_t b, double penalty)
{
    double mean = 0.0;
    for (std::int64_t j = a; j < b; ++j) mean += z[j];
    mean /= static_cast<double>(b - a);
    double cost = 0.0;
    for (std::int64_t j = a; j < b; ++j) cost += (z[j] - mean) * (z[j] - mean);
    return cost + shortPenalty(penalty, b - a);
}

// Best cost over all subsets of cuts, by the unpruned recursion.
double plainOptimum(const std::vector<double>& z, const std::vector<std::int64_t>& cuts, double penalty,
                    std::int64_t minSegment)
{
    std::vector<std::int64_t> nodes{0};
    nodes.insert(nodes.end(), cuts.begin(), cuts.end());
    nodes.push_back(static_cast<std::int64_t>(z.size()));
    std::vector<double> best(nodes.size(), std::numeric_limits<double>::infinity());
    best[0] = -penalty;
    for (std::size_t t = 1; t < nodes.size(); ++t)
        for (std::size_t s = 0; s < t; ++s)
            if (nodes[t] - nodes[s] >= minSegment)
                best[t] = std::min(best[t], best[s] + segmentCost(z, nodes[s], nodes[t], penalty) + penalty);
    return best.back();
}

double costOf(const std::vector<double>& z, const std::vector<std::int64_t>& chosen, double penalty)
{
    double cost = 0.0;
    std::int64_t begin = 0;
    for (std::size_t k = 0; k <= chosen.size(); ++k) {
        const std::int64_t end = k < chosen.size() ? chosen[k] : static_cast<std::int64_t>(z.size());
        cost += segmentCost(z, begin, end, penalty);
        begin = end;
    }
    return cost + penalty * static_cast<double>(chosen.size());
}

PreparedTrace traceOf(std::vector<double>& z)
{
    PreparedTrace trace;
    trace.count = static_cast<std::int64_t>(z.size());
    trace.z = z.data();
    trace.valid = trace.count;
    return trace;
}

}  // namespace

TEST(OptimalPartition, ReachesTheOptimumOfThePlainRecursion)
{
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 400; ++trial) {
        const std::int64_t count = 5 + static_cast<std::int64_t>(random() % 60);
        std::vector<double> z(count);
        double level = 0.0;
        for (auto& v : z) {
            if (random() % 9 == 0) level += 3.0 * normal(random);
            v = level + normal(random);
        }
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = 1; p < count; ++p)
            if (random() % 3 != 0) cuts.push_back(p);
        const double penalty = 0.5 + 20.0 * (static_cast<double>(random() % 1000) / 1000.0);
        const std::int64_t minSegment = 1 + static_cast<std::int64_t>(random() % 4);
        PreparedTrace trace = traceOf(z);
        const Partition result =
            optimalPartition(intervalMoments(trace, cuts), cuts, count, penalty, minSegment);
        std::vector<std::int64_t> chosen;
        for (const std::size_t k : result.chosen) chosen.push_back(cuts[k]);
        const double expected = plainOptimum(z, cuts, penalty, minSegment);
        if (!std::isfinite(expected)) {
            EXPECT_TRUE(chosen.empty());
            continue;
        }
        EXPECT_NEAR(costOf(z, chosen, penalty), expected, 1e-9 * (1.0 + std::fabs(expected))) << trial << " minSegment " << minSegment << " count " << count;
        std::int64_t begin = 0;
        for (std::size_t k = 0; k <= chosen.size(); ++k) {
            const std::int64_t end = k < chosen.size() ? chosen[k] : count;
            EXPECT_GE(end - begin, minSegment) << trial;
            begin = end;
        }
    }
}

TEST(OptimalPartition, BoundedStepsRaiseThePenaltyJustEnough)
{
    std::vector<std::int64_t> truth{20, 40, 60, 80};
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> z(100);
    for (std::size_t j = 0; j < z.size(); ++j) {
        const double sizes[] = {0.0, 9.0, 3.0, 7.0, 1.0};
        z[j] = sizes[j / 20] + 0.3 * normal(random);
    }
    std::vector<std::int64_t> cuts;
    for (std::int64_t p = 1; p < 100; ++p) cuts.push_back(p);
    PreparedTrace trace = traceOf(z);
    const auto intervals = intervalMoments(trace, cuts);
    for (std::int64_t maxSteps = 0; maxSteps <= 4; ++maxSteps) {
        Partition result;
        const double used = boundedPartition(intervals, cuts, 100, 1.0, 1, maxSteps, result);
        EXPECT_EQ(static_cast<std::int64_t>(result.chosen.size()), maxSteps);
        EXPECT_GE(used, 1.0);
        // Just below the penalty used, the optimum has more steps.
        if (used > 1.0) {
            const Partition below = optimalPartition(intervals, cuts, 100, used * (1.0 - 1e-6), 1);
            EXPECT_GT(static_cast<std::int64_t>(below.chosen.size()), maxSteps);
        }
    }
}

TEST(JoinMoments, KeepsPrecisionForLevelsFarAboveTheNoise)
{
    // Two runs at 1e9 with deviations of 1: the joined spread is exact where
    // a difference of raw squares would lose it all.
    Moments a{2.0, 1e9, 2.0};   // values 1e9 - 1, 1e9 + 1
    const Moments b{2.0, 1e9 + 2.0, 2.0};
    joinMoments(a, b);
    EXPECT_EQ(a.weight, 4.0);
    EXPECT_EQ(a.mean, 1e9 + 1.0);
    EXPECT_EQ(a.spread, 8.0);
}

// Where no penalty gives exactly maxSteps steps, boundedPartition fills the
// gap with the best segmentation of exactly maxSteps steps among the cuts of
// the optimum just below its penalty: checked against every subset of those
// cuts, on seeded traces of a few steps whose counts skip.
TEST(OptimalPartition, ExactCountsInAGapAreTheBestAmongTheCutsBelow)
{
    std::mt19937_64 random(23);
    std::normal_distribution<double> normal;
    int gaps = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const std::int64_t count = 30 + static_cast<std::int64_t>(random() % 50);
        std::vector<double> z(count);
        double level = 0.0;
        for (auto& v : z) {
            if (random() % 6 == 0) level += 2.0 * normal(random);
            v = level + normal(random);
        }
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = 1; p < count; ++p)
            if (random() % 2 == 0) cuts.push_back(p);
        const std::int64_t minSegment = 1 + static_cast<std::int64_t>(random() % 3);
        PreparedTrace trace = traceOf(z);
        const auto intervals = intervalMoments(trace, cuts);
        for (std::int64_t maxSteps = 1; maxSteps <= 6; ++maxSteps) {
            Partition result;
            const double used = boundedPartition(intervals, cuts, count, 0.5, minSegment, maxSteps, result);
            const Partition below = optimalPartition(intervals, cuts, count, used * (1.0 - 1e-9), minSegment);
            const Partition at = optimalPartition(intervals, cuts, count, used, minSegment);
            if (static_cast<std::int64_t>(at.chosen.size()) >= maxSteps ||
                static_cast<std::int64_t>(below.chosen.size()) <= maxSteps || below.chosen.size() > 14)
                continue;  // no gap here, or too many subsets to try
            ++gaps;
            ASSERT_EQ(static_cast<std::int64_t>(result.chosen.size()), maxSteps) << trial;
            // Every subset of maxSteps of the cuts below, by bit masks.
            const std::size_t m = below.chosen.size();
            double bestCost = std::numeric_limits<double>::infinity();
            for (std::uint32_t mask = 0; mask < (1u << m); ++mask) {
                if (__builtin_popcount(mask) != maxSteps) continue;
                std::vector<std::int64_t> chosen;
                for (std::size_t k = 0; k < m; ++k)
                    if (mask & (1u << k)) chosen.push_back(cuts[below.chosen[k]]);
                bool admissible = true;
                std::int64_t begin = 0;
                for (std::size_t k = 0; k <= chosen.size(); ++k) {
                    const std::int64_t end = k < chosen.size() ? chosen[k] : count;
                    admissible = admissible && end - begin >= minSegment;
                    begin = end;
                }
                if (admissible) bestCost = std::min(bestCost, costOf(z, chosen, used));
            }
            std::vector<std::int64_t> found;
            for (const std::size_t k : result.chosen) found.push_back(cuts[k]);
            EXPECT_NEAR(costOf(z, found, used), bestCost, 1e-9 * (1.0 + std::fabs(bestCost))) << trial;
            EXPECT_NEAR(result.cost, bestCost, 1e-9 * (1.0 + std::fabs(bestCost))) << trial;
        }
    }
    EXPECT_GT(gaps, 20);  // the cases above do reach the gap
}
