// Lone outliers: a sample j far from the level on both of its sides, where
// its neighbours are not. With l and r the medians of the (up to) three
// samples of the fit before and after j, and a and b its nearest neighbours
// of the fit, j is a lone outlier when z_j - l, z_j - r, z_j - a and z_j - b
// all have one sign and all exceed `bound` in size. A sample at a step
// agrees with one side and a pulse of two samples with its partner, so
// neither is one; a single sample that would otherwise need a segment of its
// own (two steps, twice the penalty) is. With weights (inverse variances,
// mean 1) each difference is held against `bound` in its own standard
// errors: bound * sqrt((v + v') / 2), v and v' the variances 1 / w of its
// two sides (a median of three: that of its middle sample), the bound itself
// where both have weight 1.
//
// The two samples of a pulse may differ by more than `bound`, and the larger
// then passes as a lone outlier. A pair whose mean lies beyond `bound` from
// the medians of the three samples on either side of it, with the smaller
// of the two nearer that mean than those levels, is a pulse pair: a segment
// of two samples would be worth its two penalties, and its partner sides
// with it rather than with the level. Heavy-tailed noise throws such pairs
// too, but far more lone extremes than pairs (two rare values side by
// side): so the outliers of pulse pairs stay in the fit only where the trace
// has fewer other lone outliers than such pairs.
#ifndef ENGINE_OUTLIERS_H
#define ENGINE_OUTLIERS_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

std::vector<std::int64_t> findLoneOutliers(const PreparedTrace& trace, double bound);

#endif  // ENGINE_OUTLIERS_H
