// Lone outliers: a sample j far from the level on both of its sides, where
// its neighbours are not. With l and r the medians of the (up to) three
// samples of the fit before and after j, and a and b its nearest neighbours
// of the fit, j is a lone outlier when z_j - l, z_j - r, z_j - a and z_j - b
// all have one sign and all exceed `bound` in size. A sample at a step
// agrees with one side and a pulse of two samples with its partner, so
// neither is one; a single sample that would otherwise need a segment of its
// own (two steps, twice the penalty) is.
#ifndef ENGINE_OUTLIERS_H
#define ENGINE_OUTLIERS_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

std::vector<std::int64_t> findLoneOutliers(const PreparedTrace& trace, double bound);

#endif  // ENGINE_OUTLIERS_H
