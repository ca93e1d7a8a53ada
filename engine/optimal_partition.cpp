#include "optimal_partition.h"

#include <cmath>
#include <limits>

std::vector<Moments> intervalMoments(const PreparedTrace& trace, const std::vector<std::int64_t>& cuts)
{
    std::vector<Moments> intervals(cuts.size() + 1);
    std::int64_t begin = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::int64_t end = k < cuts.size() ? cuts[k] : trace.count;
        // Two passes: the mean, then the squared deviations about it.
        double weight = 0.0;
        double sum = 0.0;
        for (std::int64_t j = begin; j < end; ++j) {
            const double w = trace.weight(j);
            weight = weight + w;
            sum = sum + w * trace.z[j];
        }
        Moments m;
        if (weight > 0.0) {
            m.weight = weight;
            m.mean = sum / weight;
            double spread = 0.0;
            for (std::int64_t j = begin; j < end; ++j) {
                const double deviation = trace.z[j] - m.mean;
                spread = spread + trace.weight(j) * (deviation * deviation);
            }
            m.spread = spread;
        }
        intervals[k] = m;
        begin = end;
    }
    return intervals;
}

Partition optimalPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                           std::int64_t count, double penalty, std::int64_t minSegment,
                           double shortWeight)
{
    // Node t is the boundary before interval t: node 0 the start, node k the
    // cut k - 1, node M + 1 the end.
    const std::size_t nodes = cuts.size() + 2;
    auto place = [&](std::size_t node) -> std::int64_t {
        if (node == 0) {
            return 0;
        }
        return node <= cuts.size() ? cuts[node - 1] : count;
    };
    constexpr double NONE = std::numeric_limits<double>::infinity();
    std::vector<double> best(nodes, NONE);
    std::vector<std::size_t> previous(nodes, 0);
    best[0] = -penalty;

    struct Live {
        std::size_t node;
        std::int64_t leavesAt;  // a place from which on the node is pruned; -1: not marked
    };
    std::vector<Live> live{{0, -1}};
    std::vector<double> reach;  // F(s) + C(s, t) of each live node, this round
    std::vector<Live> kept;

    for (std::size_t t = 1; t < nodes; ++t) {
        const std::int64_t here = place(t);
        reach.assign(live.size(), NONE);
        Moments segment;
        std::size_t next = t;  // intervals next .. t - 1 are joined
        double bestCost = NONE;
        std::size_t bestNode = 0;
        for (std::size_t k = live.size(); k-- > 0;) {
            const std::size_t s = live[k].node;
            while (next > s) {
                next = next - 1;
                joinMoments(segment, intervals[next]);
            }
            if (here - place(s) < minSegment || !(segment.weight > 0.0)) {
                continue;
            }
            const double value = best[s] + segment.spread + shortPenalty(penalty, here - place(s), shortWeight);
            reach[k] = value - 2.0 * shortPenalty(penalty, 1, shortWeight);
            const double cost = value + penalty;
            if (cost < bestCost) {
                bestCost = cost;
                bestNode = s;
            }
        }
        best[t] = bestCost;
        previous[t] = bestNode;

        kept.clear();
        for (std::size_t k = 0; k < live.size(); ++k) {
            Live node = live[k];
            if (node.leavesAt >= 0 && here >= node.leavesAt) {
                continue;
            }
            if (node.leavesAt < 0 && reach[k] < NONE && reach[k] > bestCost) {
                node.leavesAt = here + (minSegment > 1 ? minSegment : 0);
                if (minSegment <= 1) {
                    continue;
                }
            }
            kept.push_back(node);
        }
        if (bestCost < NONE) {
            kept.push_back(Live{t, -1});
        }
        live.swap(kept);
    }

    Partition result;
    const std::size_t end = nodes - 1;
    result.cost = best[end];
    if (!(best[end] < NONE)) {
        return result;  // no admissible segmentation: one segment
    }
    for (std::size_t node = previous[end]; node != 0; node = previous[node]) {
        result.chosen.push_back(node - 1);
    }
    for (std::size_t a = 0, b = result.chosen.size(); a + 1 < b; ++a, --b) {
        std::swap(result.chosen[a], result.chosen[b - 1]);
    }
    return result;
}

namespace {

// The best segmentation with exactly `steps` steps among the cuts `chosen`
// (indices into the cuts), by the recursion of segment neighbourhood
// (Auger and Lawrence 1989) over those cuts alone. Of the m chosen cuts,
// r = m - steps are left out. State (k, b): nodes 0..b in k + 1 segments,
// b - 1 - k of the cuts before node b left out; that count never falls
// along a segmentation, so only states with at most r left out lead to the
// end, and their last segment spans at most r + 1 nodes. The recursion runs
// over those states alone, in the order of the full one (predecessors in
// ascending order, the first strict minimum kept), so it gives the same
// doubles and the same choice: O(m r^2) time and O(m r) memory, against
// O(steps m^2) and O(m^2) for every state. The gap it fills is usually a few
// steps wide, so r is small.
Partition bestAmong(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                    std::int64_t count, double penalty, std::int64_t minSegment,
                    const std::vector<std::size_t>& chosen, std::size_t steps, double shortWeight)
{
    Partition result;
    if (steps > chosen.size()) {
        return result;
    }
    const std::size_t n = chosen.size() + 2;  // start, the chosen cuts, the end
    const std::size_t left = chosen.size() - steps;  // r
    const std::size_t span = left + 1;  // the most nodes a segment spans
    auto place = [&](std::size_t node) -> std::int64_t {
        return node == 0 ? 0 : node + 1 == n ? count : cuts[chosen[node - 1]];
    };
    auto first = [&](std::size_t node) -> std::size_t { return node == 0 ? 0 : chosen[node - 1] + 1; };
    // cost[a * span + d - 1]: the segment from node a to node a + d, with its
    // short charge, for d from 1 to span.
    constexpr double NONE = std::numeric_limits<double>::infinity();
    std::vector<double> cost((n - 1) * span, NONE);
    for (std::size_t a = 0; a + 1 < n; ++a) {
        Moments segment;
        std::size_t next = first(a);
        for (std::size_t b = a + 1; b < n && b - a <= span; ++b) {
            const std::size_t end = b + 1 == n ? intervals.size() : chosen[b - 1] + 1;
            for (; next < end; ++next) {
                joinMoments(segment, intervals[next]);
            }
            const std::int64_t length = place(b) - place(a);
            if (length >= minSegment && segment.weight > 0.0) {
                cost[a * span + (b - a - 1)] = segment.spread + shortPenalty(penalty, length, shortWeight);
            }
        }
    }
    // best[k * span + o]: nodes 0..b in k + 1 segments with o = b - 1 - k cuts
    // left out.
    std::vector<double> best((steps + 1) * span, NONE);
    std::vector<std::size_t> from((steps + 1) * span, 0);
    for (std::size_t o = 0; o < span; ++o) {
        best[o] = cost[o];  // node b = o + 1, one segment from node 0
    }
    for (std::size_t k = 1; k <= steps; ++k) {
        for (std::size_t o = 0; o < span; ++o) {
            const std::size_t b = k + 1 + o;
            if (b >= n) {
                break;
            }
            // Predecessors a from k (none left out since) up to b - 1; those
            // below k have no admissible segmentation.
            for (std::size_t a = k; a < b; ++a) {
                const double value = best[(k - 1) * span + (a - k)] + cost[a * span + (b - a - 1)];
                if (value < best[k * span + o]) {
                    best[k * span + o] = value;
                    from[k * span + o] = a;
                }
            }
        }
    }
    const double total = best[steps * span + left];  // node n - 1
    if (!(total < NONE)) {
        return result;
    }
    result.cost = total + penalty * static_cast<double>(steps);
    std::size_t node = n - 1;
    for (std::size_t k = steps; k > 0; --k) {
        node = from[k * span + (node - 1 - k)];
        result.chosen.push_back(chosen[node - 1]);
    }
    for (std::size_t a = 0, b = result.chosen.size(); a + 1 < b; ++a, --b) {
        std::swap(result.chosen[a], result.chosen[b - 1]);
    }
    return result;
}

}  // namespace

double boundedPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                        std::int64_t count, double penalty, std::int64_t minSegment,
                        std::int64_t maxSteps, Partition& result, double shortWeight)
{
    result = optimalPartition(intervals, cuts, count, penalty, minSegment, shortWeight);
    const auto steps = [](const Partition& p) { return static_cast<std::int64_t>(p.chosen.size()); };
    if (maxSteps < 0 || steps(result) <= maxSteps) {
        return penalty;
    }
    // Fewer steps as the penalty grows: double until few enough, then halve
    // the interval between the last too low and the first high enough.
    double low = penalty > 0.0 ? penalty : 1.0;
    double high = low;
    Partition atLow = result;
    Partition atHigh = result;
    for (int k = 0; k < 2100 && steps(atHigh) > maxSteps; ++k) {
        low = high;
        atLow = std::move(atHigh);
        high = high * 2.0;
        if (!std::isfinite(high)) {
            break;
        }
        atHigh = optimalPartition(intervals, cuts, count, high, minSegment, shortWeight);
    }
    if (steps(atHigh) > maxSteps) {
        result = Partition{};  // only a single segment has so few steps
        return high;
    }
    for (int k = 0; k < 30 && high > low * (1.0 + 1.0 / 1073741824.0); ++k) {
        const double middle = low + (high - low) / 2.0;
        Partition atMiddle = optimalPartition(intervals, cuts, count, middle, minSegment, shortWeight);
        if (steps(atMiddle) > maxSteps) {
            low = middle;
            atLow = std::move(atMiddle);
        } else {
            high = middle;
            atHigh = std::move(atMiddle);
        }
    }
    // Some counts are optimal at no penalty: the best maxSteps of the cuts of
    // the next larger optimum fill the gap.
    if (steps(atHigh) < maxSteps && steps(atLow) > maxSteps) {
        Partition filled = bestAmong(intervals, cuts, count, high, minSegment, atLow.chosen,
                                     static_cast<std::size_t>(maxSteps), shortWeight);
        if (steps(filled) == maxSteps) {
            atHigh = std::move(filled);
        }
    }
    result = std::move(atHigh);
    return high;
}
