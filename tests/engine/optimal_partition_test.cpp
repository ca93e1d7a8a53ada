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

double segmentCost(const std::vector<double>& z, std::int64_t a, std::int64_t b, double penalty,
                   double shortWeight = SHORT_SEGMENT_WEIGHT)
{
    double mean = 0.0;
    for (std::int64_t j = a; j < b; ++j) mean += z[j];
    mean /= static_cast<double>(b - a);
    double cost = 0.0;
    for (std::int64_t j = a; j < b; ++j) cost += (z[j] - mean) * (z[j] - mean);
    return cost + shortPenalty(penalty, b - a, shortWeight);
}

// Best cost over all subsets of cuts, by the unpruned recursion.
double plainOptimum(const std::vector<double>& z, const std::vector<std::int64_t>& cuts, double penalty,
                    std::int64_t minSegment, double shortWeight = SHORT_SEGMENT_WEIGHT)
{
    std::vector<std::int64_t> nodes{0};
    nodes.insert(nodes.end(), cuts.begin(), cuts.end());
    nodes.push_back(static_cast<std::int64_t>(z.size()));
    std::vector<double> best(nodes.size(), std::numeric_limits<double>::infinity());
    best[0] = -penalty;
    for (std::size_t t = 1; t < nodes.size(); ++t)
        for (std::size_t s = 0; s < t; ++s)
            if (nodes[t] - nodes[s] >= minSegment)
                best[t] = std::min(best[t], best[s] + segmentCost(z, nodes[s], nodes[t], penalty, shortWeight) + penalty);
    return best.back();
}

double costOf(const std::vector<double>& z, const std::vector<std::int64_t>& chosen, double penalty,
              double shortWeight = SHORT_SEGMENT_WEIGHT)
{
    double cost = 0.0;
    std::int64_t begin = 0;
    for (std::size_t k = 0; k <= chosen.size(); ++k) {
        const std::int64_t end = k < chosen.size() ? chosen[k] : static_cast<std::int64_t>(z.size());
        cost += segmentCost(z, begin, end, penalty, shortWeight);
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

// The positions of the cuts a partition chose.
std::vector<std::int64_t> positionsOf(const Partition& result, const std::vector<std::int64_t>& cuts)
{
    std::vector<std::int64_t> positions;
    for (const std::size_t k : result.chosen) positions.push_back(cuts[k]);
    return positions;
}

// A staircase in unit noise: a step of stepScale normal deviates before
// about one sample in stepOdds.
std::vector<double> randomStaircase(std::mt19937_64& random, std::normal_distribution<double>& normal,
                                    std::int64_t count, std::uint64_t stepOdds, double stepScale)
{
    std::vector<double> z(count);
    double level = 0.0;
    for (auto& v : z) {
        if (random() % stepOdds == 0) level += stepScale * normal(random);
        v = level + normal(random);
    }
    return z;
}

}  // namespace

TEST(OptimalPartition, ReachesTheOptimumOfThePlainRecursion)
{
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 400; ++trial) {
        const std::int64_t count = 5 + static_cast<std::int64_t>(random() % 60);
        std::vector<double> z = randomStaircase(random, normal, count, 9, 3.0);
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = 1; p < count; ++p)
            if (random() % 3 != 0) cuts.push_back(p);
        const double penalty = 0.5 + 20.0 * (static_cast<double>(random() % 1000) / 1000.0);
        const std::int64_t minSegment = 1 + static_cast<std::int64_t>(random() % 4);
        PreparedTrace trace = traceOf(z);
        const Partition result =
            optimalPartition(intervalMoments(trace, cuts), cuts, count, penalty, minSegment);
        const std::vector<std::int64_t> chosen = positionsOf(result, cuts);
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

// The pruning allows only for the short charge of the segment that can
// follow a node (up to the next cut, at least minSegment long): on cuts
// spaced unevenly, with short charges from none to several penalties, a
// node pruned too eagerly (or kept on the wrong allowance) shows as a cost
// above the plain recursion's.
TEST(OptimalPartition, PruningAllowsForTheShortChargeOfTheNextSegment)
{
    std::mt19937_64 random(23);
    std::normal_distribution<double> normal;
    const double shortWeights[] = {0.0, 1.0, 16.0, 64.0};
    for (const double shortWeight : shortWeights) {
        for (int trial = 0; trial < 1500; ++trial) {
            const std::int64_t count = 6 + static_cast<std::int64_t>(random() % 30);
            std::vector<double> z = randomStaircase(random, normal, count, 4, 4.0);
            // Gaps of 1 to 6 samples between cuts: close pairs beside wider spans.
            std::vector<std::int64_t> cuts;
            for (std::int64_t p = 1 + static_cast<std::int64_t>(random() % 3); p < count;
                 p += 1 + static_cast<std::int64_t>(random() % (random() % 2 == 0 ? 1 : 6)))
                cuts.push_back(p);
            const double penalty = 0.05 * static_cast<double>(1 + random() % 400);
            const std::int64_t minSegment = 1 + static_cast<std::int64_t>(random() % 4);
            PreparedTrace trace = traceOf(z);
            const Partition result =
                optimalPartition(intervalMoments(trace, cuts), cuts, count, penalty, minSegment, shortWeight);
            const std::vector<std::int64_t> chosen = positionsOf(result, cuts);
            const double expected = plainOptimum(z, cuts, penalty, minSegment, shortWeight);
            if (!std::isfinite(expected)) {
                EXPECT_TRUE(chosen.empty());
                continue;
            }
            EXPECT_NEAR(costOf(z, chosen, penalty, shortWeight), expected, 1e-9 * (1.0 + std::fabs(expected)))
                << "weight " << shortWeight << " trial " << trial << " minSegment " << minSegment;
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

// On a longer trace of pulses and stairs (steps that leave in pairs and
// alone), from no hint and from hints below and above: every route ends at
// the same boundary, where the optimum just above is the result and the one
// just below has more than maxSteps steps. Among the hints below, some have
// an optimum just under them with a few steps too many (the search tries
// just above the hint next) and some with more than eight (it aims from
// there instead).
TEST(OptimalPartition, BoundedStepsAreTheSameFromEveryHint)
{
    std::mt19937_64 random(17);
    std::normal_distribution<double> normal;
    std::vector<double> z;
    double level = 0.0;
    while (z.size() < 3000) {
        const bool pulse = random() % 2 == 0;
        const double size = (random() % 2 == 0 ? 1.0 : -1.0) * (2.5 + 2.0 * (random() % 100) / 100.0);
        const std::size_t dwell = 20 + random() % 60;
        for (std::size_t j = 0; j < dwell; ++j) z.push_back(level + size + normal(random));
        if (!pulse) level += size;
    }
    std::vector<std::int64_t> cuts;
    for (std::int64_t p = 1; p < static_cast<std::int64_t>(z.size()); p += 1 + static_cast<std::int64_t>(random() % 3))
        cuts.push_back(p);
    const auto count = static_cast<std::int64_t>(z.size());
    PreparedTrace trace = traceOf(z);
    const auto intervals = intervalMoments(trace, cuts);
    const std::size_t unbounded = optimalPartition(intervals, cuts, count, 2.0, 1, 1.0).chosen.size();
    int nearHints = 0;
    int farHints = 0;
    for (const double share : {0.1, 0.5, 0.9}) {
        const auto maxSteps = static_cast<std::int64_t>(share * static_cast<double>(unbounded));
        Partition first;
        const double boundary = boundedPartition(intervals, cuts, count, 2.0, 1, maxSteps, first, 0.0, 1.0);
        ASSERT_LE(static_cast<std::int64_t>(first.chosen.size()), maxSteps);
        EXPECT_GT(static_cast<std::int64_t>(
                      optimalPartition(intervals, cuts, count, boundary * (1.0 - 1e-9), 1, 1.0).chosen.size()),
                  maxSteps);
        for (const double hint : {0.5, 0.97, 0.99, 0.9999, 1.0, 1.0001, 1.03, 2.0}) {
            Partition result;
            const double used =
                boundedPartition(intervals, cuts, count, 2.0, 1, maxSteps, result, hint * boundary, 1.0);
            EXPECT_EQ(used, boundary) << "share " << share << " hint " << hint;
            EXPECT_EQ(result.chosen, first.chosen) << "share " << share << " hint " << hint;
            const auto under = static_cast<std::int64_t>(
                optimalPartition(intervals, cuts, count, hint * boundary * (1.0 - 1.0 / 1048576.0), 1, 1.0)
                    .chosen.size());
            nearHints += under > maxSteps && under <= maxSteps + 8 ? 1 : 0;
            farHints += under > maxSteps + 8 ? 1 : 0;
        }
    }
    EXPECT_GT(nearHints, 0);
    EXPECT_GT(farHints, 0);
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
            const Partition at = optimalPartition(intervals, cuts, count, used * (1.0 + 1e-9), minSegment);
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
            const std::vector<std::int64_t> found = positionsOf(result, cuts);
            EXPECT_NEAR(costOf(z, found, used), bestCost, 1e-9 * (1.0 + std::fabs(bestCost))) << trial;
            EXPECT_NEAR(result.cost, bestCost, 1e-9 * (1.0 + std::fabs(bestCost))) << trial;
        }
    }
    EXPECT_GT(gaps, 20);  // the cases above do reach the gap
}

namespace {

// A segmentation as a line on the penalty path: its penalised cost at
// lambda is spread + lambda * charges (steps plus the short charges).
struct PathLine {
    std::vector<std::int64_t> cuts;
    double spread = 0.0;
    double charges = 0.0;
};

// Every admissible segmentation of a short trace, each position a cut or not.
std::vector<PathLine> everySegmentation(const std::vector<double>& z, std::int64_t minSegment)
{
    const std::int64_t count = static_cast<std::int64_t>(z.size());
    std::vector<PathLine> lines;
    for (std::uint32_t mask = 0; mask < (1u << (count - 1)); ++mask) {
        PathLine line;
        bool admissible = true;
        std::int64_t begin = 0;
        for (std::int64_t p = 1; p <= count && admissible; ++p) {
            if (p < count && !(mask & (1u << (p - 1)))) continue;
            admissible = p - begin >= minSegment;
            line.spread += segmentCost(z, begin, p, 0.0);
            line.charges += shortPenalty(1.0, p - begin) + (p < count ? 1.0 : 0.0);
            if (p < count) line.cuts.push_back(p);
            begin = p;
        }
        if (admissible) lines.push_back(line);
    }
    return lines;
}

struct Vertex {
    const PathLine* line;
    double penalty;  // where it becomes optimal
};

// The lower envelope of the lines from lambda0 upward, vertex by vertex, to
// the single segment.
std::vector<Vertex> penaltyPath(const std::vector<PathLine>& lines, double lambda0)
{
    const PathLine* first = nullptr;
    for (const PathLine& line : lines) {
        const double value = line.spread + lambda0 * line.charges;
        if (!first || value < first->spread + lambda0 * first->charges ||
            (value == first->spread + lambda0 * first->charges && line.charges < first->charges))
            first = &line;
    }
    std::vector<Vertex> path{{first, lambda0}};
    while (!path.back().line->cuts.empty()) {
        const PathLine* last = path.back().line;
        const PathLine* next = nullptr;
        double meets = std::numeric_limits<double>::infinity();
        for (const PathLine& line : lines) {
            if (!(line.charges < last->charges)) continue;
            const double at = (line.spread - last->spread) / (last->charges - line.charges);
            if (at < meets || (at == meets && line.charges < next->charges)) {
                next = &line;
                meets = at;
            }
        }
        path.push_back({next, std::max(path.back().penalty, meets)});
    }
    return path;
}

struct Bounded {
    std::vector<std::int64_t> cuts;
    double penalty;
    bool filled;  // a count the path skips
};

// What the bounded search means: an optimum with at most k steps where the
// one just below has more (a crossing), or the optimum at lambda0 if it has
// so few. Where it has fewer than k, the best of exactly k steps among the
// cuts of the one below, at the penalty of the crossing. The step count
// falls along the path unless short-segment charges reorder it: then there
// are several crossings, the first one first.
std::vector<Bounded> boundedReference(const std::vector<PathLine>& lines, const std::vector<Vertex>& path,
                                      std::size_t k)
{
    if (path[0].line->cuts.size() <= k) return {{path[0].line->cuts, path[0].penalty, false}};
    std::vector<Bounded> crossings;
    for (std::size_t v = 1; v < path.size(); ++v) {
        const PathLine& before = *path[v - 1].line;
        const PathLine& first = *path[v].line;
        if (before.cuts.size() <= k || first.cuts.size() > k) continue;
        Bounded b{first.cuts, path[v].penalty, first.cuts.size() < k};
        double bestCost = std::numeric_limits<double>::infinity();
        for (const PathLine& line : lines) {
            if (!b.filled || line.cuts.size() != k ||
                !std::includes(before.cuts.begin(), before.cuts.end(), line.cuts.begin(), line.cuts.end()))
                continue;
            const double cost = line.spread + b.penalty * line.charges;
            if (cost < bestCost) {
                b.cuts = line.cuts;
                bestCost = cost;
            }
        }
        crossings.push_back(b);
    }
    return crossings;
}

}  // namespace

// The exact search of the penalty path against a walk along the lower
// envelope of every segmentation, on short seeded traces with every position
// a candidate, for every bound from 0 to the unbounded count (so counts the
// path skips are among them), with and without hints of the boundary: near
// it on either side, on it, far above it and below the penalty. Where the
// step count falls along the path, the result is its one crossing of the
// bound; elsewhere one of its crossings.
TEST(OptimalPartition, BoundedStepsAreTheCrossingOfThePenaltyPath)
{
    std::mt19937_64 random(41);
    std::normal_distribution<double> normal;
    int skipped = 0;
    int reordered = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const std::int64_t count = 8 + static_cast<std::int64_t>(random() % 9);
        std::vector<double> z(count);
        double level = 0.0;
        for (auto& v : z) {
            if (random() % 4 == 0) level += 3.0 * normal(random);
            v = level + normal(random);
        }
        const std::int64_t minSegment = 1 + static_cast<std::int64_t>(random() % 3);
        const double lambda0 = 0.1 + 2.0 * (static_cast<double>(random() % 1000) / 1000.0);
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = 1; p < count; ++p) cuts.push_back(p);
        PreparedTrace trace = traceOf(z);
        const auto intervals = intervalMoments(trace, cuts);
        const std::vector<PathLine> lines = everySegmentation(z, minSegment);
        const std::vector<Vertex> path = penaltyPath(lines, lambda0);
        for (std::size_t k = 0; k <= path[0].line->cuts.size(); ++k) {
            const std::vector<Bounded> expected = boundedReference(lines, path, k);
            ASSERT_FALSE(expected.empty());
            reordered += expected.size() > 1 ? 1 : 0;
            skipped += expected[0].filled ? 1 : 0;
            const double boundary = expected[0].penalty;
            for (const double hint : {0.0, boundary, boundary * 0.999, boundary * 1.001, boundary * 50.0, lambda0 * 0.5}) {
                Partition result;
                const double used = boundedPartition(intervals, cuts, count, lambda0, minSegment,
                                                     static_cast<std::int64_t>(k), result, hint);
                const std::vector<std::int64_t> found = positionsOf(result, cuts);
                const auto match = std::find_if(expected.begin(), expected.end(), [&](const Bounded& b) {
                    return b.cuts == found && std::fabs(used - b.penalty) <= 1e-9 * b.penalty;
                });
                EXPECT_TRUE(match != expected.end())
                    << "trial " << trial << " k " << k << " hint " << hint << ": " << found.size()
                    << " steps at " << used << ", the first crossing at " << boundary;
            }
        }
    }
    EXPECT_GT(skipped, 10);   // the table does reach counts the path skips
    EXPECT_GT(reordered, 0);  // and paths whose count does not fall all the way
}

// The optimum's cost is formed as the recursion forms it while the live
// nodes span at most a few hundred intervals: each chosen segment's moments
// joined interval by interval from its end back to its start, its short
// charge added, then the penalty. So the cost of the cuts chosen, formed
// that way here, is the very double the partition returns:
// on traces whose intervals all hold weight (the partition's fast join),
// with samples of weight 0 (intervals holding none), and with segments
// longer than the lengths whose short charges the partition keeps in a
// table. A minimum length of the whole trace leaves one segment, whose cost
// shows the last bit of its spread (among many segments the sum rounds it
// away).
TEST(OptimalPartition, ItsCostIsTheChosenSegmentsJoinedFromTheirEnds)
{
    struct Case {
        const char* what;
        std::int64_t count;
        std::int64_t spacing;  // of the cuts
        std::uint64_t stepOdds;
        bool zeroWeights;
        double shortWeight;
        bool oneSegment;
    };
    const Case cases[] = {
        {"every position", 3000, 1, 15, false, 1.0, false},
        {"every third, weight 16", 3000, 3, 15, false, 16.0, false},
        {"weights of 0", 3000, 1, 15, true, 1.0, false},
        {"segments beyond the table", 60000, 997, 8000, false, 16.0, false},
        {"one segment, every third", 600, 3, 15, false, 1.0, true},
        {"one segment, weights of 0", 250, 1, 15, true, 1.0, true},
    };
    std::mt19937_64 random(31);
    std::normal_distribution<double> normal;
    for (const Case& c : cases) {
        std::vector<double> z = randomStaircase(random, normal, c.count, c.stepOdds, 4.0);
        PreparedTrace trace = traceOf(z);
        if (c.zeroWeights) {
            trace.weights.assign(z.size(), 1.0);
            for (double& w : trace.weights) {
                w = random() % 7 == 0 ? 0.0 : 0.5 + static_cast<double>(random() % 4);
            }
        }
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = c.spacing; p < c.count; p += c.spacing) cuts.push_back(p);
        const std::vector<Moments> intervals = intervalMoments(trace, cuts);
        const double penalty = 2.0 * std::log(static_cast<double>(c.count));
        const Partition result =
            optimalPartition(intervals, cuts, c.count, penalty, c.oneSegment ? c.count : 1, c.shortWeight);
        EXPECT_EQ(result.chosen.empty(), c.oneSegment) << c.what;
        double cost = -penalty;
        std::size_t first = 0;  // the segment's first interval
        std::int64_t begin = 0;
        std::int64_t longest = 0;
        for (std::size_t k = 0; k <= result.chosen.size(); ++k) {
            const std::size_t last = k < result.chosen.size() ? result.chosen[k] : cuts.size();
            const std::int64_t end = k < result.chosen.size() ? cuts[result.chosen[k]] : c.count;
            Moments segment;
            for (std::size_t i = last + 1; i-- > first;) joinMoments(segment, intervals[i]);
            cost = ((cost + segment.spread) + shortPenalty(penalty, end - begin, c.shortWeight)) + penalty;
            first = last + 1;
            longest = std::max(longest, end - begin);
            begin = end;
        }
        EXPECT_EQ(result.cost, cost) << c.what;
        if (c.spacing > 1000) {
            EXPECT_GT(longest, 4096) << "the fixture must reach lengths past the table";
        }
    }
}

namespace {

// The plain recursion over every node, each segment's moments joined from
// its end back to its start: the optimal cuts (indices into the cuts), the
// newest of equal costs, as the partition chooses.
std::vector<std::size_t> plainChoice(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                                     std::int64_t count, double penalty, std::int64_t minSegment,
                                     double shortWeight)
{
    const std::size_t nodes = cuts.size() + 2;
    const auto place = [&](std::size_t n) { return n == 0 ? 0 : n <= cuts.size() ? cuts[n - 1] : count; };
    std::vector<double> best(nodes, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> from(nodes, 0);
    best[0] = -penalty;
    for (std::size_t t = 1; t < nodes; ++t) {
        Moments segment;
        for (std::size_t s = t; s-- > 0;) {
            joinMoments(segment, intervals[s]);
            const std::int64_t length = place(t) - place(s);
            if (length < minSegment || !(segment.weight > 0.0) || !std::isfinite(best[s])) continue;
            const double cost = best[s] + segment.spread + shortPenalty(penalty, length, shortWeight) + penalty;
            if (cost < best[t]) {
                best[t] = cost;
                from[t] = s;
            }
        }
    }
    std::vector<std::size_t> chosen;
    if (!std::isfinite(best.back())) return chosen;
    for (std::size_t n = from.back(); n != 0; n = from[n]) chosen.push_back(n - 1);
    std::reverse(chosen.begin(), chosen.end());
    return chosen;
}

}  // namespace

// Where segments span a thousand intervals and more (a penalty far above
// the steps' gains on a dense staircase), the partition visits the live nodes
// only while a bound on their cost reaches the best: it must still choose
// the plain recursion's cuts, with and without a minimum length, with
// weights (some of them 0, leaving intervals without weight) and short
// charges, and with a minimum length of the whole trace (one segment).
TEST(OptimalPartition, LongSegmentsChooseThePlainRecursionsCuts)
{
    struct Case {
        const char* what;
        std::int64_t spacing;  // of the cuts
        double penalty;
        std::int64_t minSegment;
        bool weights;
        double shortWeight;
    };
    const Case cases[] = {
        {"every position, no minimum", 1, 200000.0, 1, false, 16.0},
        {"every position, minimum 50", 1, 200000.0, 50, false, 16.0},
        {"every other, huge penalty", 2, 600000.0, 1, false, 1.0},
        {"weights, some of 0", 1, 150000.0, 20, true, 16.0},
        {"weights, no short charge", 1, 150000.0, 1, true, 0.0},
        {"one segment", 1, 400.0, 6000, false, 16.0},
    };
    std::mt19937_64 random(53);
    std::normal_distribution<double> normal;
    const std::int64_t count = 6000;
    for (const Case& c : cases) for (int seed = 0; seed < 3; ++seed) {
        // A random walk of 2-sigma steps every 10 to 20 samples.
        std::vector<double> z(count);
        double level = 0.0;
        for (std::int64_t p = 0; p < count;) {
            const std::int64_t dwell = 10 + static_cast<std::int64_t>(random() % 11);
            level += random() % 2 == 0 ? 2.0 : -2.0;
            for (std::int64_t j = p; j < std::min(count, p + dwell); ++j) z[j] = level + normal(random);
            p += dwell;
        }
        PreparedTrace trace = traceOf(z);
        if (c.weights) {
            trace.weights.resize(z.size());
            for (double& w : trace.weights) w = random() % 5 == 0 ? 0.0 : 0.25 * static_cast<double>(1 + random() % 8);
        }
        std::vector<std::int64_t> cuts;
        for (std::int64_t p = c.spacing; p < count; p += c.spacing) cuts.push_back(p);
        const std::vector<Moments> intervals = intervalMoments(trace, cuts);
        const Partition result = optimalPartition(intervals, cuts, count, c.penalty, c.minSegment, c.shortWeight);
        const std::vector<std::size_t> expected =
            plainChoice(intervals, cuts, count, c.penalty, c.minSegment, c.shortWeight);
        EXPECT_EQ(result.chosen, expected) << c.what << " seed " << seed;
        // The live nodes reach back to about the start of the segment: on
        // average far over the 512 intervals from which the bounds take over.
        double reach = 0.0;
        for (std::size_t k = 0, first = 0; k <= expected.size(); ++k) {
            const std::size_t next = k < expected.size() ? expected[k] + 1 : cuts.size() + 1;
            const double length = static_cast<double>(next - first);
            reach += length * (length - 1.0) / 2.0;
            first = next;
        }
        EXPECT_GT(reach / static_cast<double>(cuts.size() + 1), 600.0) << c.what << " seed " << seed;
    }
}
