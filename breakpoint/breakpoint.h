// Breakpoint library: step statistic, extrema, threshold, merge and refinement
// of a sampled 1-D signal.
//
// Positions are 0-based int32 sample indices. A list of positions (an index
// list) is a run of int32 values closed by LIST_END; no length travels with
// it. Producers write their entries and then LIST_END and nothing after it;
// consumers read up to the first LIST_END and never past it. Except where a
// routine takes a slot count, the caller provides the room.
//
// Every routine returns a status: 0 on success. The routines trust their
// callers for lists, ranges and room: whatever reaches them from a user must
// be checked first (the module gateways do).
#ifndef BREAKPOINT_BREAKPOINT_H
#define BREAKPOINT_BREAKPOINT_H

#include <cstdint>

// Ends every index list. It is never an entry.
constexpr std::int32_t LIST_END = -1;

// Status of stepStatistic when the window is longer than the signal; nothing
// is written then.
constexpr int STATUS_WINDOW_TOO_LONG = -1;

// Status of mergeLists when the merged list and its terminator do not fit in
// the slots it was given. No slot at or beyond that count is written; the
// slots before it hold an unterminated part of the result.
constexpr int STATUS_NO_ROOM = 1;

// Starting value of the best cost of every refined breakpoint: a candidate
// must cost strictly less to be chosen. The largest int32 value.
constexpr double REFINE_COST_CEILING = 2147483647.0;

// Copies `source` (up to and including its LIST_END) into `destination`.
// Writes exactly length + 1 elements. Always returns 0.
int copyList(const std::int32_t* source, std::int32_t* destination);

// Two-window step statistic of `count` samples into `statistic`.
// `weights` is null for the unweighted form, else one weight per sample.
// Returns STATUS_WINDOW_TOO_LONG, writing nothing, when window > count;
// otherwise writes all `count` values and returns 0. The caller keeps
// 0 <= window and 1 <= count.
int stepStatistic(const double* signal, const double* weights, std::int32_t count,
                  std::int32_t window, double* statistic);

// Lists the positive local maxima and negative local minima of `statistic`
// (a flat top or bottom once, at its first position) into `extrema`, which
// needs room for count - 1 elements (1 when count < 2). Always returns 0.
int findExtrema(const double* statistic, std::int32_t count, std::int32_t* extrema);

// Keeps, in place and in order, the entries p of `extrema` with
// threshold <= statistic[p] or statistic[p] <= -threshold. Every entry must
// be a position of `statistic`. Always returns 0.
int thresholdList(const double* statistic, double threshold, std::int32_t* extrema);

// Merges the candidates of `extrema` into `breakpoints`, dropping each
// candidate within `tolerance` of the breakpoint it is judged against, into
// `merged`, which has `count` slots. Returns 0, or STATUS_NO_ROOM when the
// result and its terminator need more than `count` slots.
int mergeLists(const std::int32_t* breakpoints, const std::int32_t* extrema,
               std::int32_t tolerance, std::int32_t count, std::int32_t* merged);

// Moves every breakpoint by -1, 0 or +1 to the split of least summed squared
// deviation of its two neighbouring segments, into `refined` (room for the
// entries and the terminator). Entries must be strictly ascending, each from
// 1 to count - 1. Always returns 0.
int refineBreakpoints(const double* signal, std::int32_t count,
                      const std::int32_t* breakpoints, std::int32_t* refined);

#endif  // BREAKPOINT_BREAKPOINT_H
