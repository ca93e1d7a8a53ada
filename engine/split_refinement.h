// Exact placement of every breakpoint between its neighbours: each in turn
// moves to the split of the samples between its two neighbouring breakpoints
// that minimises the summed squared deviations of the two parts from their
// own means (a coordinate descent on the cost of the whole segmentation,
// which therefore never rises), over every admissible position: both parts
// at least minSegment samples long and each holding a sample of the fit.
// With S, W the weighted sum and weight of the left part and T, V those of
// the whole, the cost is constant minus S^2/W + (T - S)^2/(V - W); the
// values are taken relative to the mean of the whole, which changes neither
// the best split nor the precision for large levels. The sums of each
// stretch of segments are formed just before the scans of the first sweep
// read it (one pass over the trace from memory for both); each breakpoint
// costs one scan of its two segments, and after the first sweep only those
// whose neighbours moved are scanned.
//
// Repeated placements on one trace (the rounds of the segmentation and of
// the noise mostly hand over the breakpoints placed before) skip the scans
// whose outcome is known: a scan depends only on the breakpoint, its two
// neighbours and the sums of its two segments, and those sums, formed fresh
// in sample order, only on the three positions. So a scan that kept its
// breakpoint with fresh sums keeps it whenever the same three positions come
// again with fresh sums; the memory holds those triples of the last call,
// and segments are summed only when a scan needs them. The result is the
// very one of the full run.
#ifndef ENGINE_SPLIT_REFINEMENT_H
#define ENGINE_SPLIT_REFINEMENT_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

// Breakpoints whose scan kept them, with their neighbours (0 and count at
// the ends), from the last call on one trace, ascending by `at`. It holds
// for one trace's z and weights and one minSegment: a caller that changes
// either starts a new one.
struct PlacementMemory {
    struct Standing {
        std::int64_t before;
        std::int64_t at;
        std::int64_t after;
    };
    std::vector<Standing> standing;
};

// Refines `breakpoints` (ascending, 1 .. count - 1) in place, sweeping from
// the first to the last until a sweep moves none (at most `sweeps`). Returns
// whether any moved. With `memory`, scans known to keep their breakpoint
// are skipped and the memory is renewed; the result is the same.
bool refineSplits(const PreparedTrace& trace, std::vector<std::int64_t>& breakpoints,
                  std::int64_t minSegment, int sweeps, PlacementMemory* memory = nullptr);

#endif  // ENGINE_SPLIT_REFINEMENT_H
