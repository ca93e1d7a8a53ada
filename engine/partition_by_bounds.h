// Optimal partitioning where long segments keep many nodes live (high
// penalties, a bound on the steps far below their number): internal to
// optimalPartition, which gives way to it (optimal_partition.h tells when).
#ifndef ENGINE_PARTITION_BY_BOUNDS_H
#define ENGINE_PARTITION_BY_BOUNDS_H

#include "optimal_partition.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The same recursion and pruning as optimalPartition's loop, where long
// segments keep many nodes live: instead of forming every live node's cost
// at every t, a node is visited only while a lower bound on its cost does
// not exceed the best cost found at t. Splitting a run never raises its
// spread, so a node's spread to t is at least its spread to the t at which
// it was last visited plus the spreads of the intervals since (each taken
// alone): with P(t) their running sum, F(s) + spread(s, t) >= key + P(t),
// key = F(s) + spread(s, t0) - P(t0) at the last visit t0 (F(s) - P(s)
// before the first). The nodes near the best (hot) are visited at every t;
// the others wait in a heap by key, and at each t they are visited from the
// smallest key up while key + P(t) + penalty is within the margin of the
// best cost so far. A node visited has its moments to t from its moments at
// its last visit and the intervals since, and its cost formed as in the
// loop; the best is the first strict minimum, newest first, as there: so
// the minimum over all nodes and the same choice among equal costs. The
// pruning is the loop's, on the nodes visited; a node not visited waits
// with a bound that only grows. A node is visited again about when the best
// cost has gained what it lay behind: a few dozen times over a segment
// (the gaps shrink as the segment nears its end), against once per t in the
// loop. The costs are the same sums as the loop's, the moments joined in
// another order: they agree with the loop's to rounding, so the two choose
// alike unless two segmentations' costs lie within rounding of each other.
// Fills `previous` (each node's best predecessor) and returns the best
// cost at the end, as the loop does.
double partitionByBounds(const std::vector<Moments>& intervals, const std::vector<std::int64_t>& cuts,
                         std::int64_t count, double penalty, std::int64_t minSegment, double shortWeight,
                         std::vector<std::size_t>& previous);

#endif  // ENGINE_PARTITION_BY_BOUNDS_H
