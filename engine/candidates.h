// Candidate steps: the positions where a two-window step statistic of the
// trace peaks. At window n the statistic compares the mean of the n samples
// from i on with the mean of the n samples before i, scaled by sqrt(n / 2),
// so that under white noise of sigma 1 it is normal with deviation 1 at
// every position (the breakpoint library's stepStatistic computes it, in its
// weighted form where samples carry weights). A step of size delta between
// segments of at least n samples raises it to delta sqrt(n / 2) at the step,
// falling linearly to 0 at n on either side; so windows 2, 4, 8, ... up to a
// quarter of the trace give every step a window within a factor 2 of its
// shorter segment, where its peak is within a factor sqrt(2) of the best any
// window gives. Of the local extrema of one sign closer than n, only the
// largest stays: the flanks of one peak carry smaller noise maxima.
#ifndef ENGINE_CANDIDATES_H
#define ENGINE_CANDIDATES_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

struct Candidate {
    std::int64_t position;  // first sample of the new level, 1 .. count - 1
    std::int32_t window;    // window whose statistic proposed it
    double strength;        // |statistic| in units of its noise deviation
};

// 2, 4, 8, ... while at most count / 4 (just 2 for 8 or fewer samples, none
// below 4).
std::vector<std::int32_t> defaultWindows(std::int64_t count);

// Appends the candidates of one window whose statistic (stepStatistic of
// the trace's z and weights at that window) reaches `threshold` noise
// deviations, given the deviation `deviation` of the statistic (in units of z).
void scanCandidates(const PreparedTrace& trace, std::int32_t window, double deviation,
                    double threshold, const double* statistic, std::vector<Candidate>& candidates);

// Sorts candidates by position and keeps one per position (the strongest),
// after moving each to the first sample at or after it that enters the fit
// and dropping those that leave no sample of the fit before them.
void settleCandidates(const PreparedTrace& trace, std::vector<Candidate>& candidates);

#endif  // ENGINE_CANDIDATES_H
