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

// A collection of traces of one length, each a step signal like the
// fixtures' (its own steps and noise), laid end to end as a caller of the
// engine hands them over, with weights like the fixtures'.
struct Collection {
    std::int32_t traces = 0;
    std::int32_t count = 0;            // samples per trace
    std::vector<double> signal;        // trace k at k * count
    std::vector<double> weights;
    const double* trace(std::int32_t k) const { return signal.data() + std::size_t(k) * count; }
    const double* traceWeights(std::int32_t k) const { return weights.data() + std::size_t(k) * count; }
};

// The collection of `traces` traces of `count` samples, built on first use
// (not thread-safe).
const Collection& collection(std::int32_t traces, std::int32_t count);

// Entries of a terminated list.
std::int64_t listLength(const std::vector<std::int32_t>& list);

// Bytes of the 64-byte lines of `values` that a lookup at every entry of the
// ascending `list` touches.
std::int64_t touchedLineBytes(const double* values, const std::vector<std::int32_t>& list);

}  // namespace bench

#endif  // BENCH_FIXTURES_H
