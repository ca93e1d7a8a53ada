// The slope a staircase's treads share: given the breakpoints, the
// least-squares fit of one level per segment and one common slope b of the
// samples z_j (weights w_j) has
//   b = sum over segments of sum w (t - mean t)(z - mean z)
//       / sum over segments of sum w (t - mean t)^2,
// each segment's means its own weighted means (the levels eliminated: each
// is its segment's mean of z - b t). The drift model of the analysis
// (analyse_trace.cpp) takes b in turn with the breakpoints.
//
// Cost: one pass over the trace from memory. A stretch of segments at a
// time (stretchFrom, prepared_trace.h), their means, then their cross
// products while the stretch is in cache; the sums run over the segments
// and their samples in order, so the doubles do not depend on the stretch.
#ifndef ENGINE_POOLED_SLOPE_H
#define ENGINE_POOLED_SLOPE_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

// b for the segments that `breakpoints` (ascending, within 1 .. count - 1)
// cut the trace into, with the denominator in `spreadT`; 0 where it is not
// positive (every segment of one sample, or without weight).
double pooledSlope(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double& spreadT);

#endif  // ENGINE_POOLED_SLOPE_H
