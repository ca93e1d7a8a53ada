// Exact optimal partitioning of a trace over a set of candidate cuts:
//
//   minimise  sum over segments of  [ sum_j w_j (z_j - mean)^2 + short(length) ]
//             +  penalty * steps
//
// where short(l) = penalty * 16 / l^2 makes segments of a few samples pay
// more: heavy-tailed noise throws pairs and triples of large values that a
// plain penalty would take for short pulses, while a real pulse of a few
// samples stands far above that (the modified BIC of Zhang and Siegmund 2007
// charges short segments more for the same reason). It is below 16 % of the
// penalty from 10 samples on.
//
// where segments start only at candidate cuts and each spans at least
// `minSegment` samples. The recursion of optimal partitioning (Jackson et al.
// 2005), F(t) = min_s F(s) + C(s, t) + penalty, over cut indices, with the
// pruning of PELT (Killick, Fearnhead and Eckley 2012): a cut s with
// F(s) + C(s, t) > F(t) can never be the last cut before any later t, since
// splitting a segment never raises its cost; under a minimum length that
// holds once t' lies minSegment beyond t, so the cut leaves then. Splitting
// (s, t') at t adds no more short charge than the part (t, t') pays, and that
// part reaches at least the next cut and spans at least minSegment samples:
// so the test is F(s) + spread(s, t) > F(t) + short(that length), which
// with candidates some samples apart allows for a small charge only (the
// charge of a single sample would keep most nodes live at large penalties).
// Pruning is exact: the result is the optimum over all admissible
// segmentations.
//
// The segment cost C comes from per-interval weights, means and summed
// squared deviations (intervals lie between neighbouring cuts), joined with
// the pairwise update of Chan, Golub and LeVeque (1979): no sum of squares of
// raw values is ever differenced, so the costs keep their precision for
// levels far larger than the noise. The loop over the live nodes, which
// dominates where every position is a cut, takes the short charges from a
// table formed once per partition and, where every interval holds weight,
// joins without the tests for empty sides: the same operations in the same
// order, so the same doubles.
//
// At penalties far above the steps' gains (a bound on the steps far below
// their number) segments span thousands of cuts, and so do the live nodes:
// the loop would cost cuts^2 / segments. Once the live nodes have spanned
// more than 512 intervals on average, the partition starts again with lower
// bounds instead (partition_by_bounds.h): a node's cost to t is
// at least its cost at its last visit plus the intervals' own spreads
// since, so only the nodes near the best are visited at each t, and the
// others wait in a heap until their bound reaches the best. The same
// recursion, pruning and choice among equal costs; its segment moments are
// joined from each node's last visit on, so its costs agree with the loop's
// to rounding, and the chosen cuts could differ from the loop's only where
// two segmentations cost the same to within that rounding (some units in
// the last place of the cost, per join that formed it). A node goes
// unvisited only when its bound exceeds the best by 2^-30 of the costs, far
// above that rounding.
#ifndef ENGINE_OPTIMAL_PARTITION_H
#define ENGINE_OPTIMAL_PARTITION_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

// Weight, weighted mean and weighted summed squared deviation of a run of
// samples.
struct Moments {
    double weight = 0.0;
    double mean = 0.0;
    double spread = 0.0;
};

constexpr double SHORT_SEGMENT_WEIGHT = 16.0;

// The extra charge of a segment of `length` samples at `penalty`, with the
// short-segment weight `weight`. (Here,
// not in the .cpp, so that the partitioning loops inline it: a call into a
// shared object's own global function is not inlined, and the bounded mode
// runs these many millions of times. The same operations either way.)
inline double shortPenalty(double penalty, std::int64_t length, double weight = SHORT_SEGMENT_WEIGHT)
{
    const double l = static_cast<double>(length);
    return penalty * (weight / (l * l));
}

// Joins the moments of a neighbouring run into `into` where both hold
// weight: the join itself, for the loops that know both sides weigh
// (inline, as above).
inline void joinWeighed(Moments& into, const Moments& other)
{
    const double weight = into.weight + other.weight;
    const double delta = other.mean - into.mean;
    const double share = other.weight / weight;
    into.spread = (into.spread + other.spread) + delta * delta * (into.weight * share);
    into.mean = into.mean + delta * share;
    into.weight = weight;
}

// Joins the moments of a neighbouring run into `into`, either of them
// possibly empty (inline, as above).
inline void joinMoments(Moments& into, const Moments& other)
{
    if (!(other.weight > 0.0)) {
        return;
    }
    if (!(into.weight > 0.0)) {
        into = other;
        return;
    }
    joinWeighed(into, other);
}

// Moments of the intervals [0, cuts[0]), [cuts[0], cuts[1]), ..., [cuts[M-1], count).
// cuts ascending, each from 1 to count - 1.
std::vector<Moments> intervalMoments(const PreparedTrace& trace, const std::vector<std::int64_t>& cuts);

// The same, taking the intervals that lie between neighbouring cuts of
// `knownCuts` too from `known`, their moments on the same trace: each
// interval's moments depend on its own samples only, so the result is the
// very one above.
std::vector<Moments> intervalMoments(const PreparedTrace& trace, const std::vector<std::int64_t>& cuts,
                                     const std::vector<std::int64_t>& knownCuts, const std::vector<Moments>& known);

struct Partition {
    std::vector<std::size_t> chosen;  // indices into the cuts, ascending
    double cost = 0.0;                // summed spread plus penalty per step
};

// The optimal partition at `penalty` over the cuts whose intervals are
// `intervals` (one more than cuts), short segments charged with weight
// `shortWeight` (0 or more).
Partition optimalPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                           std::int64_t count, double penalty, std::int64_t minSegment,
                           double shortWeight = SHORT_SEGMENT_WEIGHT);

// The optimal partition at the smallest penalty not below `penalty` that
// leaves at most `maxSteps` steps (maxSteps < 0: no bound). The penalised
// cost of a fixed segmentation is a line in the penalty, C + lambda * m (m:
// its steps plus the short charges in units of the penalty), so the optimum
// is concave and piecewise linear in lambda; the search finds the penalty
// where two neighbouring optima of the path tie, the one below with more
// steps, exactly, by trials at the crossings of their lines (the idea of
// CROPS, Haynes, Eckley and Fearnhead 2017), usually a few optimal
// partitions; bisection finishes should the trials run out. The step count
// falls along the path unless short charges reorder it; then the penalty
// found is one where it falls below maxSteps + 1. Where that optimum has
// fewer than maxSteps steps (some counts are optimal at no penalty), the
// best segmentation with exactly maxSteps steps among the cuts of the
// optimum just below it takes its place. `hint`: the penalty returned for
// nearly the same cuts before (0: none), where the search starts. Short
// segments are charged with weight `shortWeight`. Returns the penalty of the
// result.
double boundedPartition(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                        std::int64_t count, double penalty, std::int64_t minSegment,
                        std::int64_t maxSteps, Partition& result, double hint = 0.0,
                        double shortWeight = SHORT_SEGMENT_WEIGHT);

#endif  // ENGINE_OPTIMAL_PARTITION_H
