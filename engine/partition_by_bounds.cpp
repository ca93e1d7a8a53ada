// Lower bounds in place of the loop over every live node (the idea is in
// partition_by_bounds.h and optimal_partition.h).
#include "partition_by_bounds.h"

#include "exact_math.h"
#include "short_charges.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The moments of any run of intervals from O(log M) joins: level k holds the
// joined moments of the aligned blocks of 2^k intervals. A run is taken
// apart into the fewest aligned blocks and they are joined from left to
// right, so its moments depend on the run alone (not on when or how often
// it is asked for).
class MomentTree {
public:
    explicit MomentTree(const std::vector<Moments>& intervals)
    {
        levels_.push_back(intervals);
        while (levels_.back().size() > 1) {
            const std::vector<Moments>& below = levels_.back();
            std::vector<Moments> above((below.size() + 1) / 2);
            for (std::size_t j = 0; j < above.size(); ++j) {
                above[j] = below[2 * j];
                if (2 * j + 1 < below.size()) {
                    joinMoments(above[j], below[2 * j + 1]);
                }
            }
            levels_.push_back(std::move(above));
        }
    }

    // Intervals begin .. end - 1.
    Moments of(std::size_t begin, std::size_t end) const
    {
        Moments left;
        Moments right;
        for (std::size_t k = 0; begin < end; ++k, begin = begin / 2, end = end / 2) {
            const std::vector<Moments>& level = levels_[k];
            if ((begin & 1) != 0) {
                joinMoments(left, level[begin]);
                begin = begin + 1;
            }
            if ((end & 1) != 0) {
                end = end - 1;
                Moments block = level[end];
                joinMoments(block, right);
                right = block;
            }
        }
        joinMoments(left, right);
        return left;
    }

private:
    std::vector<std::vector<Moments>> levels_;
};

// Intervals joined one by one to a node's moments; beyond, from the tree.
constexpr std::size_t FEW_INTERVALS = 8;
// The width of the hot nodes, in mean intervals (the MaxSteps search on
// the dense staircase, MinSegment 50, all of it in the bounds: 0.20 s with
// 256 against 0.27 s with 2048 at 10^5 samples, the same at 3x10^5 and
// 10^6).
constexpr double HOT_INTERVALS = 256.0;

// The relative margin by which a bound must exceed the best cost before a
// node goes unvisited: far above the rounding of the costs (some 2^-52 of
// their size per operation), so that rounding never hides a node whose cost
// could be the best or tie with it.
constexpr double BOUND_MARGIN = 1.0 / 1073741824.0;  // 2^-30

}  // namespace

double partitionByBounds(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                         std::int64_t count, double penalty, std::int64_t minSegment, double shortWeight,
                         std::vector<std::size_t>& previous)
{
    const std::size_t nodes = cuts.size() + 2;
    constexpr double NONE = std::numeric_limits<double>::infinity();
    const auto placeOf = [&](std::size_t node) -> std::int64_t {
        return node == 0 ? 0 : node <= cuts.size() ? cuts[node - 1] : count;
    };
    const MomentTree tree(intervals);
    std::vector<double> ownSpreads(nodes, 0.0);  // P: the intervals' own spreads before each node
    double weight = 0.0;
    for (std::size_t t = 1; t < nodes; ++t) {
        ownSpreads[t] = ownSpreads[t - 1] + intervals[t - 1].spread;
        weight = weight + intervals[t - 1].weight;
    }
    // Nodes whose cost lies within this of the best stay hot: visited at
    // every t, one interval joined, instead of through the heap, which would
    // hand them back within a few t (a visit through the heap costs some
    // dozen joins). The width is in the trace's own scale, the spread and
    // weight of a mean interval (with the noise near 1, about what the best
    // cost gains per interval), so it is the same on every build.
    const double hotWidth = HOT_INTERVALS * ((ownSpreads.back() + weight) / static_cast<double>(nodes));
    // What a visit reads and writes of a node, side by side (the nodes
    // visited lie far apart).
    struct NodeState {
        Moments segment;  // from the node to movedTo
        double best;      // F(s)
        std::int64_t place;
        std::int64_t leavesAt;  // as in the loop; -1: not marked
        std::size_t movedTo;
    };
    std::vector<NodeState> state(nodes);
    for (std::size_t t = 0; t < nodes; ++t) {
        state[t] = NodeState{Moments{}, NONE, placeOf(t), -1, t};
    }
    state[0].best = -penalty;
    const ShortCharges shortCharges(penalty, shortWeight, count);

    struct Waiting {
        double key;
        std::size_t node;
        bool operator>(const Waiting& other) const
        {
            return key > other.key || (key == other.key && node > other.node);
        }
    };
    std::vector<Waiting> heap;
    std::vector<std::size_t> young{0};  // nodes not yet minSegment before t, oldest first
    std::size_t youngFirst = 0;
    struct Visit {
        std::size_t node;
        double key;
        double reach;  // F(s) + spread to t less the allowance; NONE: no weight yet
        double cost;
    };
    std::vector<Visit> visited;
    std::vector<std::size_t> hot;
    double bestEnd = NONE;
    for (std::size_t t = 1; t < nodes; ++t) {
        const std::int64_t here = placeOf(t);
        const std::int64_t before = placeOf(t - 1);
        const std::int64_t nextPlace = t < cuts.size() ? cuts[t] : count;
        const double splitAllowance =
            shortPenalty(penalty, std::max(nextPlace - here, minSegment), shortWeight);
        const double spreads = ownSpreads[t];
        while (youngFirst < young.size() && here - state[young[youngFirst]].place >= minSegment) {
            hot.push_back(young[youngFirst]);
            youngFirst = youngFirst + 1;
        }
        double bestCost = NONE;
        std::size_t bestNode = 0;
        visited.clear();
        // A node's cost at t, its moments brought up to t: those to its
        // last visit joined with the intervals since (a few one by one, more
        // from the tree).
        const auto visit = [&](std::size_t s, double key) {
            NodeState& node = state[s];
            Moments& segment = node.segment;
            if (t - node.movedTo <= FEW_INTERVALS) {
                for (std::size_t i = node.movedTo; i < t; ++i) {
                    joinMoments(segment, intervals[i]);
                }
            } else {
                joinMoments(segment, tree.of(node.movedTo, t));
            }
            node.movedTo = t;
            if (!(segment.weight > 0.0)) {
                visited.push_back(Visit{s, key, NONE, NONE});
                return;
            }
            const double reached = node.best + segment.spread;
            const double cost = (reached + shortCharges.of(here - node.place)) + penalty;
            visited.push_back(Visit{s, reached - spreads, reached - splitAllowance, cost});
            if (cost < bestCost || (cost == bestCost && s > bestNode)) {
                bestCost = cost;
                bestNode = s;
            }
        };
        for (const std::size_t s : hot) {
            if (state[s].leavesAt < 0 || before < state[s].leavesAt) {
                visit(s, state[s].best - ownSpreads[s]);
            }
        }
        hot.clear();
        while (!heap.empty()) {
            const Waiting top = heap.front();
            const double bound = (top.key + spreads) + penalty;
            if (bound - bestCost > BOUND_MARGIN * (magnitude(bound) + magnitude(bestCost))) {
                break;  // (never while bestCost is infinite: the difference is then -inf or nan)
            }
            std::pop_heap(heap.begin(), heap.end(), std::greater<Waiting>());
            heap.pop_back();
            if (state[top.node].leavesAt < 0 || before < state[top.node].leavesAt) {
                visit(top.node, top.key);
            }  // else pruned, and past the minimum length beyond where it was
        }
        previous[t] = bestNode;
        if (t + 1 == nodes) {
            bestEnd = bestCost;
            break;
        }
        for (const Visit& v : visited) {
            if (v.reach < NONE && v.reach > bestCost && state[v.node].leavesAt < 0) {
                if (minSegment <= 1) {
                    continue;  // pruned: leaves at once
                }
                state[v.node].leavesAt = here + minSegment;
            }
            if (v.cost - bestCost <= hotWidth) {
                hot.push_back(v.node);
            } else {
                heap.push_back(Waiting{v.key, v.node});
                std::push_heap(heap.begin(), heap.end(), std::greater<Waiting>());
            }
        }
        if (bestCost < NONE) {
            state[t].best = bestCost;
            young.push_back(t);
        }
    }
    return bestEnd;
}
