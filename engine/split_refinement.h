// Exact placement of every breakpoint between its neighbours: each in turn
// moves to the split of the samples between its two neighbouring breakpoints
// that minimises the summed squared deviations of the two parts from their
// own means (a coordinate descent on the cost of the whole segmentation,
// which therefore never rises), over every admissible position: both parts
// at least minSegment samples long and each holding a sample of the fit.
// With S, W the weighted sum and weight of the left part and T, V those of
// the whole, the cost is constant minus S^2/W + (T - S)^2/(V - W); the
// values are taken relative to the mean of the whole, which changes neither
// the best split nor the precision for large levels. One pass gives the sums
// of every segment; each breakpoint then costs one scan of its two segments,
// and after the first sweep only those whose neighbours moved are scanned.
#ifndef ENGINE_SPLIT_REFINEMENT_H
#define ENGINE_SPLIT_REFINEMENT_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

// Refines `breakpoints` (ascending, 1 .. count - 1) in place, sweeping from
// the first to the last until a sweep moves none (at most `sweeps`). Returns
// whether any moved.
bool refineSplits(const PreparedTrace& trace, std::vector<std::int64_t>& breakpoints,
                  std::int64_t minSegment, int sweeps);

#endif  // ENGINE_SPLIT_REFINEMENT_H
