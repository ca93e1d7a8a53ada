// The default penalty per step, in units of the long-run noise variance.
#ifndef ENGINE_PENALTY_H
#define ENGINE_PENALTY_H

#include <cstdint>

double defaultPenalty(std::int64_t samples);

// Candidate threshold, in noise deviations of a window's statistic, that
// goes with a penalty: a step the optimal segmentation can keep reaches it at
// some window of the ladder.
double candidateThreshold(double penalty);

#endif  // ENGINE_PENALTY_H
