// The exact placement against a plain refinement written here: one loop per
// breakpoint that forms the running sums, the gains and the choice together
// (first strictly larger gain, the current position on a tie), the
// breakpoints in order, a breakpoint looked at again only when a neighbour
// moved. The placements must agree exactly on seeded traces, weighted ones
// (zero weights too) and quantised ones, where gains tie.
#include "split_refinement.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct Sums {
    double weight = 0.0;
    double sum = 0.0;
};

double weightOf(const std::vector<double>& w, std::int64_t j)
{
    return w.empty() ? 1.0 : w[static_cast<std::size_t>(j)];
}

std::int64_t plainBestSplit(const std::vector<double>& z, const std::vector<double>& w, std::int64_t begin,
                            std::int64_t end, std::int64_t current, std::int64_t minSegment, Sums& left,
                            Sums& right)
{
    const double weight = left.weight + right.weight;
    if (!(weight > 0.0)) {
        return current;
    }
    const double centre = (left.sum + right.sum) / weight;
    const double total = (left.sum + right.sum) - centre * weight;
    double leftWeight = 0.0;
    double leftSum = 0.0;
    std::int64_t best = current;
    double bestGain = -1.0;
    double bestWeight = 0.0;
    double bestSum = 0.0;
    for (std::int64_t p = begin + 1; p <= end - minSegment; ++p) {
        leftWeight += weightOf(w, p - 1);
        leftSum += weightOf(w, p - 1) * (z[static_cast<std::size_t>(p - 1)] - centre);
        const double rightWeight = weight - leftWeight;
        if (p < begin + minSegment || !(weightOf(w, p) > 0.0) || !(leftWeight > 0.0) || !(rightWeight > 0.0)) {
            continue;
        }
        const double rightSum = total - leftSum;
        const double gain = leftSum * leftSum / leftWeight + rightSum * rightSum / rightWeight;
        if (gain > bestGain || (gain == bestGain && p == current)) {
            bestGain = gain;
            best = p;
            bestWeight = leftWeight;
            bestSum = leftSum;
        }
    }
    if (best != current) {
        left = Sums{bestWeight, bestSum + centre * bestWeight};
        right.weight = weight - bestWeight;
        right.sum = (total - bestSum) + centre * right.weight;
    }
    return best;
}

bool plainRefine(const std::vector<double>& z, const std::vector<double>& w, std::vector<std::int64_t>& b,
                 std::int64_t minSegment, int sweeps)
{
    const std::int64_t count = static_cast<std::int64_t>(z.size());
    std::vector<Sums> sums(b.size() + 1);
    for (std::size_t k = 0; k <= b.size(); ++k) {
        for (std::int64_t j = k == 0 ? 0 : b[k - 1]; j < (k < b.size() ? b[k] : count); ++j) {
            sums[k].weight += weightOf(w, j);
            sums[k].sum += weightOf(w, j) * z[static_cast<std::size_t>(j)];
        }
    }
    std::vector<bool> pending(b.size(), true);
    bool anyMoved = false;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        bool moved = false;
        for (std::size_t k = 0; k < b.size(); ++k) {
            if (!pending[k]) {
                continue;
            }
            pending[k] = false;
            const std::int64_t p = plainBestSplit(z, w, k == 0 ? 0 : b[k - 1], k + 1 < b.size() ? b[k + 1] : count,
                                                  b[k], minSegment, sums[k], sums[k + 1]);
            if (p != b[k]) {
                b[k] = p;
                moved = true;
                if (k > 0) pending[k - 1] = true;
                if (k + 1 < b.size()) pending[k + 1] = true;
            }
        }
        anyMoved = anyMoved || moved;
        if (!moved) break;
    }
    return anyMoved;
}

enum class Weights { None, Random, WithZeros };

struct Scenario {
    const char* name;
    std::int64_t count;
    std::int64_t dwell;
    double step;
    double quantum;  // values rounded to multiples of this (0: not)
    Weights weights;
    std::int64_t minSegment;
    int sweeps;
};

TEST(SplitRefinement, PlacesEveryBreakpointAsThePlainRefinement)
{
    const Scenario scenarios[] = {
        {"white noise", 4000, 40, 2.0, 0.0, Weights::None, 1, 8},
        {"small steps", 4000, 20, 0.5, 0.0, Weights::None, 3, 8},
        {"one sweep", 3000, 30, 1.0, 0.0, Weights::None, 1, 1},
        {"quantised, tied gains", 3000, 25, 2.0, 1.0, Weights::None, 1, 8},
        {"coarse quantum, long minimum", 3000, 60, 1.0, 2.0, Weights::None, 10, 8},
        {"weighted", 4000, 40, 1.5, 0.0, Weights::Random, 2, 8},
        {"zero weights", 4000, 40, 1.5, 0.0, Weights::WithZeros, 1, 8},
        {"zero weights, quantised", 3000, 30, 2.0, 1.0, Weights::WithZeros, 4, 8},
        // Sums formed a stretch of segments at a time, and segments longer
        // than a stretch.
        {"many stretches of sums", 40000, 40, 1.5, 0.0, Weights::None, 1, 8},
        {"segments longer than a stretch", 100000, 20000, 1.0, 0.0, Weights::None, 1, 8},
    };
    for (const Scenario& s : scenarios) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            std::vector<double> z = staircase(s.count, stepsEvery(s.count, s.dwell, seed), s.step, 1.0, seed);
            std::mt19937_64 random(seed + 100);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            std::vector<double> w;
            if (s.weights != Weights::None) {
                w.resize(z.size());
                for (double& v : w) {
                    v = 0.25 + uniform(random);
                    if (s.weights == Weights::WithZeros && uniform(random) < 0.2) v = 0.0;
                }
            }
            for (std::size_t j = 0; j < z.size(); ++j) {
                if (s.quantum > 0.0) z[j] = s.quantum * std::round(z[j] / s.quantum);
                if (!w.empty() && w[j] == 0.0) z[j] = 0.0;  // as the prepared trace holds them
            }
            // Start from the true steps, each moved at random, and a few
            // spurious ones, so that there is work for every sweep.
            std::vector<std::int64_t> start;
            std::uniform_int_distribution<std::int64_t> shift(-8, 8);
            for (const std::int64_t p : stepsEvery(s.count, s.dwell, seed)) {
                const std::int64_t q = p + shift(random);
                if (q > (start.empty() ? 0 : start.back()) + 2 * s.minSegment && q < s.count - 2 * s.minSegment) {
                    start.push_back(q);
                }
            }
            PreparedTrace trace;
            trace.count = s.count;
            trace.z = z.data();
            trace.weights = w;
            std::vector<std::int64_t> expected = start;
            std::vector<std::int64_t> placed = start;
            const bool expectedMoved = plainRefine(z, w, expected, s.minSegment, s.sweeps);
            EXPECT_EQ(refineSplits(trace, placed, s.minSegment, s.sweeps), expectedMoved);
            EXPECT_EQ(placed, expected);
            EXPECT_TRUE(expectedMoved);
        }
    }
}

// Placements with a memory of the last call, as the segmentation's rounds
// make them: the same breakpoints again (every scan known), then with one
// dropped, one shifted and one added (the scans around them not known), then
// a start where breakpoints move (what moved must not count as known), then
// the first start again: each call places exactly as a call without memory.
TEST(SplitRefinement, AMemoryOfTheLastCallChangesNoPlacement)
{
    const struct {
        const char* name;
        Weights weights;
        std::int64_t minSegment;
    } cases[] = {{"plain", Weights::None, 1}, {"zero weights", Weights::WithZeros, 1}, {"minimum 3", Weights::None, 3}};
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const std::int64_t count = 3000;
            const std::vector<std::int64_t> truth = stepsEvery(count, 40, seed);
            std::vector<double> z = staircase(count, truth, 1.5, 1.0, seed);
            std::mt19937_64 random(seed + 200);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            PreparedTrace trace;
            trace.count = count;
            trace.z = z.data();
            if (c.weights == Weights::WithZeros) {
                trace.weights.resize(z.size());
                for (std::size_t j = 0; j < z.size(); ++j) {
                    trace.weights[j] = uniform(random) < 0.2 ? 0.0 : 0.25 + uniform(random);
                    if (trace.weights[j] == 0.0) z[j] = 0.0;
                }
            }
            std::vector<std::int64_t> settled = truth;
            refineSplits(trace, settled, c.minSegment, 8);
            std::vector<std::int64_t> varied = settled;
            varied.erase(varied.begin() + 5);
            varied[20] = varied[20] + 3;
            varied.insert(varied.begin() + 40, (varied[39] + varied[40]) / 2);
            std::vector<std::int64_t> shaken = settled;
            for (std::size_t k = 0; k < shaken.size(); k += 3) {
                const std::int64_t q = shaken[k] + (k % 2 == 0 ? 4 : -4);
                if (q > (k == 0 ? 0 : shaken[k - 1]) + c.minSegment &&
                    q < (k + 1 < shaken.size() ? shaken[k + 1] : count) - c.minSegment) {
                    shaken[k] = q;
                }
            }
            PlacementMemory memory;
            const std::vector<std::int64_t>* starts[] = {&truth, &settled, &settled, &varied, &shaken, &truth};
            for (const std::vector<std::int64_t>* start : starts) {
                std::vector<std::int64_t> expected = *start;
                const bool expectedMoved = refineSplits(trace, expected, c.minSegment, 8);
                std::vector<std::int64_t> placed = *start;
                EXPECT_EQ(refineSplits(trace, placed, c.minSegment, 8, &memory), expectedMoved);
                EXPECT_EQ(placed, expected);
                EXPECT_FALSE(memory.standing.empty());  // the next call takes the known scans
            }
        }
    }
}

// Small cases at the edges: breakpoints at the ends of the trace, between
// neighbours too close for any admissible split (they stay), one whose place
// is too close to a neighbour (it moves to the one admissible split), and
// exact ties (splits 2 and 4 of 0 0 6 6 0 0 gain the same): the current
// position stays, else the first of the tied ones is taken.
TEST(SplitRefinement, EdgesAndTies)
{
    const std::vector<double> steps{0, 0, 0, 5, 5, 5, 0, 0, 5, 5};
    const std::vector<double> symmetric{0, 0, 6, 6, 0, 0};
    const struct {
        const std::vector<double>* z;
        std::vector<std::int64_t> start;
        std::int64_t minSegment;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {&steps, {1, 9}, 1, {3, 6}},        // the two sides each find their step
        {&steps, {2, 5}, 4, {2, 6}},        // 2 has no room; 5 is too close to 2
        {&steps, {3}, 1, {3}},              // already best
        {&steps, {1, 2, 3}, 1, {1, 2, 3}},  // neighbours one apart
        {&symmetric, {4}, 1, {4}},          // tied with 2: stays
        {&symmetric, {3}, 1, {2}},          // the first of the tied
        {&symmetric, {5}, 1, {2}},
    };
    for (const auto& c : cases) {
        std::vector<double> z = *c.z;
        PreparedTrace trace;
        trace.count = static_cast<std::int64_t>(z.size());
        trace.z = z.data();
        std::vector<std::int64_t> expected = c.start;
        plainRefine(z, {}, expected, c.minSegment, 8);
        std::vector<std::int64_t> placed = c.start;
        refineSplits(trace, placed, c.minSegment, 8);
        EXPECT_EQ(placed, expected);
        EXPECT_EQ(placed, c.expected);
    }
}

}  // namespace
