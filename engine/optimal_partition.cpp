#include "optimal_partition.h"

#include "exact_math.h"
#include "partition_by_bounds.h"
#include "short_charges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Moments of [begin, end): two passes, the mean, then the squared deviations
// about it.
Moments momentsOf(const PreparedTrace& trace, std::int64_t begin, std::int64_t end)
{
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
    return m;
}

// The same for four intervals of a trace without weights at once, so that
// their chains of additions overlap: the weight is the length (a sum of
// ones is exact), and each sum runs in sample order as above.
void fourMoments(const double* z, const std::int64_t begin[4], const std::int64_t end[4], Moments out[4])
{
    std::int64_t shortest = end[0] - begin[0];
    for (int s = 1; s < 4; ++s) {
        shortest = end[s] - begin[s] < shortest ? end[s] - begin[s] : shortest;
    }
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::int64_t j = 0; j < shortest; ++j) {
        for (int s = 0; s < 4; ++s) {
            sum[s] = sum[s] + z[begin[s] + j];
        }
    }
    double mean[4];
    for (int s = 0; s < 4; ++s) {
        for (std::int64_t j = begin[s] + shortest; j < end[s]; ++j) {
            sum[s] = sum[s] + z[j];
        }
        const double weight = static_cast<double>(end[s] - begin[s]);
        mean[s] = weight > 0.0 ? sum[s] / weight : 0.0;
    }
    double spread[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::int64_t j = 0; j < shortest; ++j) {
        for (int s = 0; s < 4; ++s) {
            const double deviation = z[begin[s] + j] - mean[s];
            spread[s] = spread[s] + deviation * deviation;
        }
    }
    for (int s = 0; s < 4; ++s) {
        for (std::int64_t j = begin[s] + shortest; j < end[s]; ++j) {
            const double deviation = z[j] - mean[s];
            spread[s] = spread[s] + deviation * deviation;
        }
        out[s] = Moments{};
        if (end[s] > begin[s]) {
            out[s] = Moments{static_cast<double>(end[s] - begin[s]), mean[s], spread[s]};
        }
    }
}

// The chosen cuts from the nodes' best predecessors (no admissible
// segmentation, bestEnd infinite: one segment).
Partition backtrack(const std::vector<std::size_t>& previous, double bestEnd)
{
    Partition result;
    result.cost = bestEnd;
    if (!(bestEnd < std::numeric_limits<double>::infinity())) {
        return result;
    }
    std::size_t steps = 0;
    for (std::size_t node = previous.back(); node != 0; node = previous[node]) {
        steps = steps + 1;
    }
    result.chosen.resize(steps);
    for (std::size_t node = previous.back(); node != 0; node = previous[node]) {
        steps = steps - 1;
        result.chosen[steps] = node - 1;
    }
    return result;
}

// The mean number of intervals from the oldest live node to t beyond which
// the loop over the live nodes gives way to the bounds: far above what
// segments of the default penalties span (a few dozen intervals), and where
// forming every live node's cost at every t costs more than the heap and
// the tree. (The MaxSteps search on the dense staircase of the benchmarks:
// at 10^6 samples with MaxSteps 500, some 330 on average, 3.3 s in the loop
// against 3.6 s with the bounds; at 10^5 with MaxSteps 50, the same span,
// 0.28 s against 0.20 s, so the bounds win there, by less than they lose at
// 10^6; at 10^6 with MaxSteps 50, some 3300: 23 s against 4 s.)
constexpr std::size_t LONG_SPAN = 512;
// The span is taken at every 64th t (at every t it would cost the bounded
// mode of the benchmark trace 0.4 % more instructions).
constexpr std::size_t SPAN_SAMPLE = 64;

}  // namespace

std::vector<Moments> intervalMoments(const PreparedTrace& trace, const std::vector<std::int64_t>& cuts,
                                     const std::vector<std::int64_t>& knownCuts, const std::vector<Moments>& known)
{
    // Known moments that do not match their cuts are not taken.
    const std::size_t knownCount = known.size() == knownCuts.size() + 1 ? known.size() : 0;
    std::vector<Moments> intervals(cuts.size() + 1);
    const auto beginOf = [](const std::vector<std::int64_t>& c, std::size_t k) {
        return k == 0 ? std::int64_t{0} : c[k - 1];
    };
    const auto endOf = [&](const std::vector<std::int64_t>& c, std::size_t k) {
        return k < c.size() ? c[k] : trace.count;
    };
    // The intervals to compute, four at a time where the trace has no weights.
    std::size_t pending[4];
    int waiting = 0;
    const auto computeWaiting = [&]() {
        std::int64_t begin[4];
        std::int64_t end[4];
        Moments out[4];
        for (int s = 0; s < 4; ++s) {
            begin[s] = beginOf(cuts, pending[s]);
            end[s] = endOf(cuts, pending[s]);
        }
        fourMoments(trace.z, begin, end, out);
        for (int s = 0; s < 4; ++s) {
            intervals[pending[s]] = out[s];
        }
        waiting = 0;
    };
    std::size_t j = 0;  // the known interval that begins at or after the current one
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        const std::int64_t begin = beginOf(cuts, k);
        const std::int64_t end = endOf(cuts, k);
        while (j < knownCount && beginOf(knownCuts, j) < begin) {
            j = j + 1;
        }
        if (j < knownCount && beginOf(knownCuts, j) == begin && endOf(knownCuts, j) == end) {
            intervals[k] = known[j];
        } else if (trace.weights.empty()) {
            pending[waiting] = k;
            waiting = waiting + 1;
            if (waiting == 4) {
                computeWaiting();
            }
        } else {
            intervals[k] = momentsOf(trace, begin, end);
        }
    }
    for (int s = 0; s < waiting; ++s) {
        intervals[pending[s]] = momentsOf(trace, beginOf(cuts, pending[s]), endOf(cuts, pending[s]));
    }
    return intervals;
}

std::vector<Moments> intervalMoments(const PreparedTrace& trace, const std::vector<std::int64_t>& cuts)
{
    return intervalMoments(trace, cuts, {}, {});
}

Partition optimalPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                           std::int64_t count, double penalty, std::int64_t minSegment,
                           double shortWeight)
{
    // Node t is the boundary before interval t: node 0 the start, node k the
    // cut k - 1, node M + 1 the end.
    const std::size_t nodes = cuts.size() + 2;
    constexpr double NONE = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> previous(nodes, 0);
    double bestEnd = NONE;

    // A live node carries its place and its F(s), which the loop over the
    // live nodes reads for every t (no lookups through the node index).
    struct Live {
        std::size_t node;
        std::int64_t place;
        double best;
        std::int64_t leavesAt;  // a place from which on the node is pruned; -1: not marked
    };
    std::vector<Live> live{{0, 0, -penalty, -1}};
    std::vector<double> reach;  // F(s) + its spread to t, less the allowance, of each live node
    const ShortCharges shortCharges(penalty, shortWeight, count);
    // Where every interval holds weight (no sample left out of the fit), no
    // join meets an empty side.
    bool everyInterval = true;
    for (const Moments& m : intervals) {
        everyInterval = everyInterval && m.weight > 0.0;
    }

    std::size_t walked = 0;  // intervals from the oldest live node to t, at every SPAN_SAMPLE-th t
    for (std::size_t t = 1; t < nodes; ++t) {
        if (t % SPAN_SAMPLE == 0) {
            walked = walked + (t - live.front().node);
            if (walked * SPAN_SAMPLE > LONG_SPAN * t) {
                // Long segments: the bounds visit fewer nodes.
                bestEnd = partitionByBounds(intervals, cuts, count, penalty, minSegment, shortWeight, previous);
                break;
            }
        }
        const std::int64_t here = t <= cuts.size() ? cuts[t - 1] : count;
        // The pruning's allowance: the short charge of the shortest segment
        // that can follow t (to the next node, and at least minSegment).
        const std::int64_t nextPlace = t < cuts.size() ? cuts[t] : count;
        const double splitAllowance =
            shortPenalty(penalty, std::max(nextPlace - here, minSegment), shortWeight);
        const std::size_t size = live.size();
        if (reach.size() < size) {
            reach.resize(size);
        }
        Moments segment;
        std::size_t next = t;  // intervals next .. t - 1 are joined
        double bestCost = NONE;
        std::size_t bestNode = 0;
        if (everyInterval) {
            next = t - 1;
            segment = intervals[next];  // what joining it to no samples gives
        }
        for (std::size_t k = size; k-- > 0;) {
            const Live& node = live[k];
            if (everyInterval) {
                while (next > node.node) {
                    next = next - 1;
                    joinWeighed(segment, intervals[next]);
                }
            } else {
                while (next > node.node) {
                    next = next - 1;
                    joinMoments(segment, intervals[next]);
                }
            }
            const std::int64_t length = here - node.place;
            if (length < minSegment || !(segment.weight > 0.0)) {
                reach[k] = NONE;
                continue;
            }
            const double reached = node.best + segment.spread;
            reach[k] = reached - splitAllowance;
            const double cost = (reached + shortCharges.of(length)) + penalty;
            if (cost < bestCost) {
                bestCost = cost;
                bestNode = node.node;
            }
        }
        previous[t] = bestNode;
        if (t + 1 == nodes) {
            bestEnd = bestCost;
            break;  // no later t reads the live nodes
        }

        // The pruning, in place and in order; most nodes stay, so nothing
        // moves before the first that leaves. Without a minimum length no
        // node is ever marked: a node leaves as soon as it is pruned.
        if (minSegment <= 1) {
            const auto prunedAt = [&](std::size_t k) { return reach[k] < NONE && reach[k] > bestCost; };
            std::size_t kept = 0;
            while (kept < size && !prunedAt(kept)) {
                kept = kept + 1;
            }
            for (std::size_t k = kept + 1; k < size; ++k) {
                if (!prunedAt(k)) {
                    live[kept] = live[k];
                    kept = kept + 1;
                }
            }
            live.resize(kept);
            if (bestCost < NONE) {
                live.push_back(Live{t, here, bestCost, -1});
            }
            continue;
        }
        const auto stays = [&](std::size_t k) {
            Live& node = live[k];
            if (node.leavesAt >= 0) {
                return here < node.leavesAt;
            }
            if (reach[k] < NONE && reach[k] > bestCost) {
                node.leavesAt = here + (minSegment > 1 ? minSegment : 0);
                return minSegment > 1;
            }
            return true;
        };
        std::size_t kept = 0;
        while (kept < size && stays(kept)) {
            kept = kept + 1;
        }
        for (std::size_t k = kept + 1; k < size; ++k) {
            if (stays(k)) {
                live[kept] = live[k];
                kept = kept + 1;
            }
        }
        live.resize(kept);
        if (bestCost < NONE) {
            live.push_back(Live{t, here, bestCost, -1});
        }
    }

    return backtrack(previous, bestEnd);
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

// A segmentation met on the penalty path, optimal at `penalty`. Its
// penalised cost at any lambda is the line spread + lambda * charges, where
// charges counts its steps plus W / l^2 for each segment of l samples (W the
// short-segment weight).
struct PathPoint {
    Partition partition;
    double penalty = 0.0;
    double spread = 0.0;
    double charges = 0.0;
    std::int64_t steps() const { return static_cast<std::int64_t>(partition.chosen.size()); }
};

PathPoint pathPoint(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                    std::int64_t count, double penalty, double shortWeight, Partition partition)
{
    PathPoint point;
    point.penalty = penalty;
    const std::vector<std::size_t>& chosen = partition.chosen;
    point.charges = static_cast<double>(chosen.size());
    std::size_t next = 0;
    std::int64_t begin = 0;
    for (std::size_t k = 0; k <= chosen.size(); ++k) {
        const std::size_t last = k < chosen.size() ? chosen[k] : cuts.size();  // its last interval
        Moments segment;
        for (; next <= last; ++next) {
            joinMoments(segment, intervals[next]);
        }
        const std::int64_t end = k < chosen.size() ? cuts[chosen[k]] : count;
        point.spread = point.spread + segment.spread;
        point.charges = point.charges + shortPenalty(1.0, end - begin, shortWeight);
        begin = end;
    }
    point.partition = std::move(partition);
    return point;
}

struct PathSearch {
    const std::vector<Moments>& intervals;
    const std::vector<std::int64_t>& cuts;
    std::int64_t count;
    std::int64_t minSegment;
    std::int64_t maxSteps;
    double shortWeight;
    int trials = 0;  // optimal partitions run

    PathPoint optimumAt(double penalty)
    {
        trials = trials + 1;
        return pathPoint(intervals, cuts, count, penalty, shortWeight,
                         optimalPartition(intervals, cuts, count, penalty, minSegment, shortWeight));
    }

    // Keeps `at` as the new end of the bracket on its side.
    void narrow(PathPoint& low, PathPoint& high, PathPoint&& at) const
    {
        if (at.steps() > maxSteps) {
            low = std::move(at);
        } else {
            high = std::move(at);
        }
    }
};

constexpr double NO_PENALTY_BOUND = std::numeric_limits<double>::infinity();

// A first guess of the penalty at which `low` loses all but maxSteps of its
// steps, by merging its segments greedily: always the two or three
// neighbours whose merging pays at the lowest penalty per step it removes
// (their lost spread over the charges they save), the merged segment then
// weighed against its new neighbours, until maxSteps steps are left; the
// guess is the highest penalty a merge took. Three at once, since steps
// leave together: a pulse between two like levels costs less per step as
// one merge than its first step alone. On a staircase of 4-sigma steps,
// from the optimum with every step, the guess lands 1.5 % beyond the
// penalty that halves the count (each step taken alone: 47 % beyond; pairs
// merged but never three: 44 %).
// It is only where the search looks first: the trials decide. Ties go to
// the leftmost merge, so the guess is the same on every build. O(K log K)
// for K steps, after one pass over low's intervals.
double removalGuess(const PathSearch& path, const PathPoint& low)
{
    const std::vector<std::size_t>& chosen = low.partition.chosen;
    const std::size_t count = chosen.size() + 1;  // segments
    std::vector<Moments> segments(count);
    std::vector<std::int64_t> lengths(count);
    std::size_t next = 0;
    std::int64_t begin = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t last = k < chosen.size() ? chosen[k] : path.cuts.size();
        for (; next <= last; ++next) {
            joinMoments(segments[k], path.intervals[next]);
        }
        const std::int64_t end = k < chosen.size() ? path.cuts[chosen[k]] : path.count;
        lengths[k] = end - begin;
        begin = end;
    }
    // Segment k's neighbours (count: none), and the version of the merges
    // that start at k: an entry of the queue with an older one is stale.
    std::vector<std::size_t> left(count);
    std::vector<std::size_t> right(count);
    std::vector<std::uint32_t> version(count, 0);
    struct Merge {
        double penalty;  // per step removed
        std::size_t first;
        std::uint32_t version;
        int segments;  // 2 or 3
        bool operator>(const Merge& other) const
        {
            if (penalty != other.penalty) {
                return penalty > other.penalty;
            }
            return first > other.first || (first == other.first && segments > other.segments);
        }
    };
    const double weight = path.shortWeight;
    std::vector<Merge> queue;
    queue.reserve(4 * count);
    const auto offer = [&](std::size_t a) {
        version[a] = version[a] + 1;
        const std::size_t b = right[a];
        if (b >= count) {
            return;
        }
        Moments merged = segments[a];
        joinMoments(merged, segments[b]);
        double spread = segments[a].spread + segments[b].spread;
        double charges = 1.0 + shortPenalty(1.0, lengths[a], weight) + shortPenalty(1.0, lengths[b], weight);
        std::int64_t length = lengths[a] + lengths[b];
        for (int size = 2; size <= 3; ++size) {
            const double saved = charges - shortPenalty(1.0, length, weight);
            const double penalty = (merged.spread - spread) / saved;
            queue.push_back(Merge{std::isnan(penalty) ? NO_PENALTY_BOUND : penalty, a, version[a], size});
            std::push_heap(queue.begin(), queue.end(), std::greater<Merge>());
            const std::size_t c = right[b];
            if (size == 3 || c >= count) {
                break;
            }
            joinMoments(merged, segments[c]);
            spread = spread + segments[c].spread;
            charges = charges + (1.0 + shortPenalty(1.0, lengths[c], weight));
            length = length + lengths[c];
        }
    };
    for (std::size_t k = 0; k < count; ++k) {
        left[k] = k == 0 ? count : k - 1;
        right[k] = k + 1;
    }
    for (std::size_t k = 0; k + 1 < count; ++k) {
        offer(k);
    }
    double highest = 0.0;
    std::size_t steps = chosen.size();
    const std::size_t wanted = static_cast<std::size_t>(path.maxSteps);
    while (steps > wanted && !queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), std::greater<Merge>());
        const Merge merge = queue.back();
        queue.pop_back();
        const std::size_t removed = static_cast<std::size_t>(merge.segments - 1);
        if (merge.version != version[merge.first] || steps - wanted < removed) {
            continue;
        }
        highest = std::max(highest, merge.penalty);
        const std::size_t a = merge.first;
        for (std::size_t k = 0; k < removed; ++k) {
            const std::size_t b = right[a];
            joinMoments(segments[a], segments[b]);
            lengths[a] = lengths[a] + lengths[b];
            right[a] = right[b];
            version[b] = version[b] + 1;  // its merges are gone
        }
        if (right[a] < count) {
            left[right[a]] = a;
        }
        steps = steps - removed;
        // The merges that reach the new segment: from it and the two before.
        offer(a);
        if (left[a] < count) {
            offer(left[a]);
            if (left[left[a]] < count) {
                offer(left[left[a]]);
            }
        }
    }
    return highest;
}

// The exact search's optimal partitions at most; bisection then finishes.
constexpr int PATH_TRIALS = 40;
// Counts this close to maxSteps are left to the crossings of lines.
constexpr std::int64_t AIM_GAP = 8;
// The relative distance of the trials on either side of a hint.
constexpr double HINT_WIDTH = 1.0 / 1048576.0;

// Narrows the bracket, `low` (more than maxSteps steps) and `high` (at most
// maxSteps; at no penalty bound the single segment), until they are
// neighbours on the path, and sets `boundary` to the penalty where their
// lines cross. While high is the single segment, trials at the removal
// guess from low; then two kinds of trial:
//  - aimed, while the counts are more than AIM_GAP apart: the penalty
//    interpolated linearly between the ends to where the step count passes
//    maxSteps + 1/2, the end that stayed through the last two trials
//    weighed half each time again (the Illinois rule of false position: the
//    count falls steeply near one end and flat near the other, so plain
//    interpolation moves one end only, by ever less);
//  - at the crossing of the two lines. The optimum there is one of the two,
//    or costs the same within rounding (its charges not strictly between
//    theirs): then nothing lies between them on the path and the crossing is
//    the boundary. Otherwise it is a new point of the path strictly between
//    them, so the crossings never repeat.
// Returns false when the trials run out or the lines are degenerate.
bool searchBoundary(PathSearch& path, PathPoint& low, PathPoint& high, double& boundary)
{
    bool aimingWorks = true;
    // The weights of the ends' distances from the count aimed at, and the
    // side the last aimed trial replaced (-1 low, 1 high, 0 none).
    double lowWeight = 1.0;
    double highWeight = 1.0;
    int lastSide = 0;
    while (path.trials < PATH_TRIALS) {
        if (!(low.charges > high.charges)) {
            return false;
        }
        if (!(high.penalty < NO_PENALTY_BOUND)) {
            double penalty = removalGuess(path, low);
            if (!(penalty > low.penalty) || !std::isfinite(penalty)) {
                penalty = low.penalty > 0.0 ? 2.0 * low.penalty : 1.0;
            }
            path.narrow(low, high, path.optimumAt(penalty));
            continue;
        }
        const std::int64_t gap = low.steps() - high.steps();
        if (gap > AIM_GAP && aimingWorks) {
            const double above = (static_cast<double>(low.steps() - path.maxSteps) - 0.5) * lowWeight;
            const double below = (static_cast<double>(path.maxSteps - high.steps()) + 0.5) * highWeight;
            double share = above / (above + below);
            share = share < 1.0 / 16.0 ? 1.0 / 16.0 : share > 15.0 / 16.0 ? 15.0 / 16.0 : share;
            const double penalty = low.penalty + share * (high.penalty - low.penalty);
            if (!(penalty > low.penalty && penalty < high.penalty)) {
                aimingWorks = false;
                continue;
            }
            PathPoint at = path.optimumAt(penalty);
            const int side = at.steps() > path.maxSteps ? -1 : 1;
            if (side == lastSide) {
                (side < 0 ? highWeight : lowWeight) *= 0.5;
            }
            (side < 0 ? lowWeight : highWeight) = 1.0;
            lastSide = side;
            path.narrow(low, high, std::move(at));
            continue;
        }
        aimingWorks = true;
        const double crossing = (high.spread - low.spread) / (low.charges - high.charges);
        if (!(crossing > low.penalty)) {
            boundary = low.penalty;  // the two tie at low's penalty within rounding
            return true;
        }
        if (!(crossing < high.penalty)) {
            boundary = high.penalty;
            return true;
        }
        PathPoint at = path.optimumAt(crossing);
        if (!(at.charges < low.charges && at.charges > high.charges)) {
            boundary = crossing;
            return true;
        }
        path.narrow(low, high, std::move(at));
    }
    return false;
}

// The fallback: doubling the penalty while high is the single segment, then
// halving the bracket to a relative width of 2^-30. Returns the penalty of
// `high`, the first high enough.
double bisectBoundary(PathSearch& path, PathPoint& low, PathPoint& high)
{
    if (!(high.penalty < NO_PENALTY_BOUND)) {
        double penalty = low.penalty > 0.0 ? low.penalty : 1.0;
        for (int k = 0; k < 2100; ++k) {
            penalty = penalty * 2.0;
            if (!std::isfinite(penalty)) {
                return penalty;  // only the single segment has so few steps
            }
            PathPoint at = path.optimumAt(penalty);
            const bool enough = at.steps() <= path.maxSteps;
            path.narrow(low, high, std::move(at));
            if (enough) {
                break;
            }
        }
    }
    for (int k = 0; k < 30 && high.penalty > low.penalty * (1.0 + 1.0 / 1073741824.0); ++k) {
        path.narrow(low, high, path.optimumAt(low.penalty + (high.penalty - low.penalty) / 2.0));
    }
    return high.penalty;
}

}  // namespace

double boundedPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                        std::int64_t count, double penalty, std::int64_t minSegment,
                        std::int64_t maxSteps, Partition& result, double hint, double shortWeight)
{
    if (maxSteps < 0) {
        result = optimalPartition(intervals, cuts, count, penalty, minSegment, shortWeight);
        return penalty;
    }
    PathSearch path{intervals, cuts, count, minSegment, maxSteps, shortWeight};
    // Some segmentation has steps (or the search ends at once), so the
    // single segment is admissible; it is the optimum at every large enough
    // penalty.
    PathPoint high = pathPoint(intervals, cuts, count, NO_PENALTY_BOUND, shortWeight, Partition{});
    PathPoint low;
    bool lowFound = false;
    // A boundary found before on nearly the same cuts: the optima just
    // below it, at widening distances until one has more than maxSteps
    // steps (2^-20 of it, then 2^-12, 2^-8, ...: a boundary that moves at
    // all with new placements moves by some 2^-13); where the first has,
    // and no more than AIM_GAP too many, the optimum just above it (with
    // more, the boundary lies further up than 2^-20), and where that has
    // more too, the removal guess from it (in searchBoundary), which
    // follows the count closer than wider trials would.
    if (std::isfinite(hint) && hint > penalty) {
        for (double width = HINT_WIDTH; width < 0.5; width = width * (width == HINT_WIDTH ? 256.0 : 16.0)) {
            const double below = hint * (1.0 - width);
            if (!(below > penalty)) {
                break;
            }
            PathPoint atBelow = path.optimumAt(below);
            lowFound = atBelow.steps() > maxSteps;
            path.narrow(low, high, std::move(atBelow));
            if (lowFound) {
                break;
            }
        }
        if (lowFound && !(high.penalty < NO_PENALTY_BOUND) && low.steps() - maxSteps <= AIM_GAP) {
            path.narrow(low, high, path.optimumAt(hint * (1.0 + HINT_WIDTH)));
        }
    }
    if (!lowFound) {
        PathPoint atPenalty = path.optimumAt(penalty);
        if (atPenalty.steps() <= maxSteps) {
            result = std::move(atPenalty.partition);
            return penalty;
        }
        low = std::move(atPenalty);
    }
    double boundary = 0.0;
    const bool exact = searchBoundary(path, low, high, boundary);
    if (!exact) {
        boundary = bisectBoundary(path, low, high);
    }
    // Some counts are optimal at no penalty: the best maxSteps of the cuts of
    // the optimum just below fill the gap.
    if (high.steps() < maxSteps) {
        Partition filled = bestAmong(intervals, cuts, count, boundary, minSegment, low.partition.chosen,
                                     static_cast<std::size_t>(maxSteps), shortWeight);
        if (static_cast<std::int64_t>(filled.chosen.size()) == maxSteps) {
            result = std::move(filled);
            return boundary;
        }
    }
    result = std::move(high.partition);
    result.cost = high.spread + boundary * high.charges;
    return boundary;
}
