// The step statistic in both forms against its floors: the serial chain of
// the unweighted form, the reflection-free loop of the weighted form.
#include "breakpoint.h"
#include "fixtures.h"
#include "floors.h"
#include "registry.h"

#include <string>
#include <vector>

namespace bench {

namespace {

// A null weights pointer selects the unweighted form, so one body serves both.
void statistic(benchmark::State& state, std::int32_t count, std::int32_t window, bool weighted)
{
    const Fixture& f = fixture(count);
    std::vector<double> out(count);
    const double* weights = weighted ? f.weights.data() : nullptr;
    for (auto _ : state) {
        stepStatistic(f.signal.data(), weights, count, window, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Weighted, a sample costs 8 bytes each of signal, weight and output, 24 in all; unweighted it
    // costs 16. The cast keeps the product in 64 bits.
    countSamples(state, count, (weighted ? 24 : 16) * static_cast<std::int64_t>(count));
}

void unweightedFloor(benchmark::State& state, std::int32_t count, std::int32_t window)
{
    const Fixture& f = fixture(count);
    // The mirrored samples ahead of the signal let the chain reach back without handling the edge.
    // With a window of 20 the pad is 21, so sample 0 sits at padded[21], which is where the
    // pointer passed below starts.
    const std::int64_t pad = window + 1;
    const std::vector<double> padded = mirrorPadded(f.signal, pad);
    for (auto _ : state)
        benchmark::DoNotOptimize(unweightedChain(padded.data() + pad, count, window));
    // The chain stores no output, so only the 8 bytes read per sample are counted. Compare it with
    // the statistic by time per sample, not by byte rate.
    countSamples(state, count, 8 * static_cast<std::int64_t>(count));
}

void weightedFloor(benchmark::State& state, std::int32_t count, std::int32_t window)
{
    const Fixture& f = fixture(count);
    const std::int64_t pad = window + 1;
    // Signal and weights get the same pad, so that equal indices still mean the same sample. The
    // padding is done before the loop and is therefore not part of the floor's time.
    const std::vector<double> x = mirrorPadded(f.signal, pad);
    const std::vector<double> w = mirrorPadded(f.weights, pad);
    std::vector<double> out(count);
    for (auto _ : state) {
        weightedLoop(x.data() + pad, w.data() + pad, count, window, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, count, 24 * static_cast<std::int64_t>(count));
}

// Registers during static initialisation. Each form is paired with its floor by the name after
// "floor:".
const bool registered = [] {
    for (const std::int32_t window : {SHORT_WINDOW, LONG_WINDOW}) {
        const std::string w = windowTag(window);
        registerSizes("stepStatistic/unweighted-" + w,
                      [window](benchmark::State& s, std::int32_t n) { statistic(s, n, window, false); });
        registerSizes("floor:stepStatistic/unweighted-" + w,
                      [window](benchmark::State& s, std::int32_t n) { unweightedFloor(s, n, window); });
        registerSizes("stepStatistic/weighted-" + w,
                      [window](benchmark::State& s, std::int32_t n) { statistic(s, n, window, true); });
        registerSizes("floor:stepStatistic/weighted-" + w,
                      [window](benchmark::State& s, std::int32_t n) { weightedFloor(s, n, window); });
    }
    return true;
}();

}  // namespace

}  // namespace bench
