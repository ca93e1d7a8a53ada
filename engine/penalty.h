// The penalties per step, in units of the long-run noise variance, and the
// charge for short segments (penalty.cpp tells why).
#ifndef ENGINE_PENALTY_H
#define ENGINE_PENALTY_H

#include <cstddef>
#include <cstdint>

// The default penalty, which decides whether a trace has any step.
double defaultPenalty(std::int64_t samples);

// The penalty of the segmentation of a trace in which `penalty` found
// `steps` steps: penalty - 2 ln steps, from 2 ln n up to penalty.
double segmentationPenalty(double penalty, std::int64_t samples, std::size_t steps);

// The descent from the default penalty (penalty.cpp tells why): the
// penalty of level j, the default less 2 j ln 2; the first level below
// `penalty`; and whether the `added` steps a segmentation at level `to`
// has beyond the one at level `from` stand for steps rather than for the
// false ones the noise adds between the two.
double descentPenalty(double defaultPenalty, int level);
int firstDescentLevel(double defaultPenalty, double penalty);
bool descentHolds(std::size_t added, int from, int to);

// How heavy the noise's tails are, from 0 (Gaussian) to 1: the lone
// outliers per 1000 samples of the fit, at most 1.
double noiseTail(std::size_t outliers, std::int64_t samples);
// The same for the segmentation stage, where the first lone outlier (one
// that Gaussian noise throws now and then) does not count.
double noiseTailWhere(std::size_t outliers, std::int64_t samples);

// The short-segment weight W (a segment of l samples pays W / l^2 penalties
// more) at the default penalty (or one given), and at the segmentation
// penalty.
double shortWeightWhether(double tail);
double shortWeightWhere(double tail);

// Candidate threshold, in noise deviations of a window's statistic, that
// goes with a penalty: a step the optimal segmentation can keep reaches it at
// some window of the ladder.
double candidateThreshold(double penalty);

#endif  // ENGINE_PENALTY_H
