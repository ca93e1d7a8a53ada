// Realistic inputs for the benchmarks: noisy step signals and the lists an
// analysis of them produces, built once per size and shared by every
// benchmark of that size.
#ifndef BENCH_FIXTURES_H
#define BENCH_FIXTURES_H

#include <cstdint>
#include <vector>

namespace bench {

// The windows the benchmarks run with: a short and a long one.
constexpr std::int32_t SHORT_WINDOW = 20;
constexpr std::int32_t LONG_WINDOW = 200;

// Candidates must reach this many noise standard deviations of the statistic.
constexpr double THRESHOLD = 5.0;
// Candidates this close to an existing breakpoint are dropped.
constexpr std::int32_t TOLERANCE = 10;
// Spacing of the dense breakpoint list.
constexpr std::int32_t DENSE_SPACING = 10;

// What one window makes of a signal.
struct WindowStage {
    std::vector<double> statistic;       // unweighted step statistic
    std::vector<std::int32_t> extrema;   // its extrema, terminated
    std::vector<std::int32_t> passed;    // the extrema reaching THRESHOLD
};

struct Fixture {
    std::int32_t count = 0;
    std::vector<double> signal;   // unit-variance noise on steps about 1000 samples apart
    std::vector<double> weights;  // positive, varying from sample to sample
    WindowStage shortWindow;
    WindowStage longWindow;
    // The breakpoints of an analysis: the short window's candidates merged
    // into an empty list.
    std::vector<std::int32_t> breakpoints;
    // One breakpoint every DENSE_SPACING samples.
    std::vector<std::int32_t> dense;
    const WindowStage& stage(std::int32_t window) const
    {
        return window == LONG_WINDOW ? longWindow : shortWindow;
    }
};

// The fixture of `count` samples, built on first use (not thread-safe).
const Fixture& fixture(std::int32_t count);

// Entries of a terminated list.
std::int64_t listLength(const std::vector<std::int32_t>& list);

// Bytes of the 64-byte lines of `values` that a lookup at every entry of the
// ascending `list` touches.
std::int64_t touchedLineBytes(const double* values, const std::vector<std::int32_t>& list);

}  // namespace bench

#endif  // BENCH_FIXTURES_H
