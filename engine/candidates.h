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

#include "exact_math.h"
#include "prepared_trace.h"
#include "statistic_lanes.h"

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

// The scan of one window's statistic, position by position in ascending
// order, so that the statistic may come a piece at a time: a position is a
// candidate where |statistic| reaches the bound and peaks (above the value
// before, not below the one after, or the mirror of that for negative
// values); of those of one sign closer than the window, the strongest.
class CandidateScan {
public:
    CandidateScan(std::int32_t window, double deviation, double threshold, std::vector<Candidate>& out)
        : window_(window), deviation_(deviation), bound_(threshold * deviation), out_(&out) {}

    double bound() const { return bound_; }

    // Position i with its value and its neighbours' (after: 0 past the end).
    // Inline: it runs for every position that reaches the bound.
    void visit(std::int64_t i, double before, double value, double after)
    {
        // One branch, on the whole test: its parts are no better predicted.
        const bool up = value > 0.0;
        const bool upPeak = (value > before) & !(after > value);
        const bool downPeak = (value < before) & !(after < value);
        if ((up ? upPeak : downPeak) & (magnitude(value) >= bound_)) {
            keep(i, magnitude(value), up);
        }
    }

    // Position i, of the given value, known to pass visit's test.
    void keepPeak(std::int64_t i, double value) { keep(i, magnitude(value), value > 0.0); }

    // visit of positions first .. first + n - 1, whose values are at[0 ..
    // n - 1], with their neighbours at[-1] and at[n]: the same test, two
    // positions at a time where SSE2 is there, in order.
    void visitRun(std::int64_t first, const double* at, std::int64_t n);

private:
    // A peak of the given size and sign that reaches the bound.
    void keep(std::int64_t i, double size, bool up);

    std::int32_t window_;
    double deviation_;
    double bound_;
    std::vector<Candidate>* out_;
    // Index in *out_ of the last one kept of each sign, -1 for none.
    std::int64_t lastKept_[2] = {-1, -1};
};

// Appends the candidates of one window whose statistic (stepStatistic of
// the trace's z and weights at that window) reaches `threshold` noise
// deviations, given the deviation `deviation` of the statistic (in units of z).
void scanCandidates(const PreparedTrace& trace, std::int32_t window, double deviation,
                    double threshold, const double* statistic, std::vector<Candidate>& candidates);

// Appends the candidates of every window, exactly those scanCandidates gives
// for each window's stepStatistic in the order of `windows` (each window
// 1 .. count), without the statistic of any window ever held whole: the
// windows run side by side in SIMD lanes, chunk by chunk, each chunk scanned
// as it is made (statistic_lanes.h). With threads > 1 (0: every core) the
// groups of windows run on the worker pool, each into candidates of its
// own, joined in window order: the same for every number of threads.
// `kernel` is for tests. Throws std::bad_alloc when memory runs out.
void windowCandidates(const PreparedTrace& trace, const std::vector<std::int32_t>& windows,
                      double deviation, double threshold, unsigned threads,
                      std::vector<Candidate>& candidates,
                      engine::LaneKernel kernel = engine::LaneKernel::best);

// Sorts candidates by position and keeps one per position (the strongest),
// after moving each to the first sample at or after it that enters the fit
// and dropping those that leave no sample of the fit before them.
void settleCandidates(const PreparedTrace& trace, std::vector<Candidate>& candidates);

// The candidates that still reach `threshold` on another version of the
// trace with the same samples and weights (the trace less a baseline): the
// two-window statistic at the candidate's window, or at a half, a quarter
// ... of it, each window cut short at the ends of the trace, from running
// sums of the weights and weighted values (`sums`, reused memory). The
// statistic of unequal windows is the difference of their weighted means
// over its deviation, which for equal windows of n unit weights is the
// scan's. Candidates without a strength (outliers, every position) stay.
// One pass over the trace and a few sums per candidate: a filter for
// segmentations of the trace less a baseline, where the trace's own
// candidates mostly follow the baseline.
std::vector<Candidate> candidatesHolding(const PreparedTrace& trace, const std::vector<Candidate>& candidates,
                                         double deviation, double threshold, std::vector<double>& sums);

#endif  // ENGINE_CANDIDATES_H
