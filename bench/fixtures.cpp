/*
 * Draws random step signals from fixed seeds, derives from them the statistics and breakpoint
 * lists that benchmarks read, and caches the results in function-local maps. A fixture takes one
 * signal through the statistic, the extrema and the threshold for each window, then merges the
 * short window's survivors into a breakpoint list. A collection stops at signals and weights.
 * Lists end with LIST_END, which listLength scans for so that oversized buffers can be cut to fit.
 */
#include "fixtures.h"

#include "breakpoint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>

namespace bench {

namespace {

std::vector<double> stepSignal(std::int32_t count, std::mt19937_64& random)
{
    std::uniform_int_distribution<std::int32_t> spacing(500, 1500);
    std::uniform_real_distribution<double> height(3.0, 8.0);
    std::bernoulli_distribution up(0.5);
    std::normal_distribution<double> noise(0.0, 1.0);

    std::vector<double> signal(count);
    double level = 0.0;
    // Spacings run from 500 to 1500 inclusive, so a signal of 500 samples or fewer has no step at
    // all.
    std::int32_t nextStep = spacing(random);
    for (std::int32_t i = 0; i < count; ++i) {
        if (i == nextStep) {
            level += up(random) ? height(random) : -height(random);
            nextStep += spacing(random);
        }
        signal[i] = level + noise(random);
    }
    return signal;
}

std::vector<std::int32_t> merged(const std::vector<std::int32_t>& primary,
                                 const std::vector<std::int32_t>& secondary, std::int32_t count)
{
    std::vector<std::int32_t> result(count);
    mergeLists(primary.data(), secondary.data(), TOLERANCE, count, result.data());
    // Three entries give a length of 3 and a resize to 4, which keeps the terminator.
    result.resize(listLength(result) + 1);
    return result;
}

WindowStage windowStage(const std::vector<double>& signal, std::int32_t window)
{
    const auto count = static_cast<std::int32_t>(signal.size());
    WindowStage stage;
    stage.statistic.resize(count);
    stepStatistic(signal.data(), nullptr, count, window, stage.statistic.data());
    stage.extrema.resize(count);
    findExtrema(stage.statistic.data(), count, stage.extrema.data());
    stage.extrema.resize(listLength(stage.extrema) + 1);
    // The threshold is applied in place, so it works on a copy and the full extrema list survives
    // beside it.
    stage.passed = stage.extrema;
    thresholdList(stage.statistic.data(), THRESHOLD, stage.passed.data());
    stage.passed.resize(listLength(stage.passed) + 1);
    return stage;
}

std::unique_ptr<Fixture> build(std::int32_t count)
{
    auto f = std::make_unique<Fixture>();
    // The seed depends on the size alone, so a size gets the same data in whatever order sizes are
    // requested.
    std::mt19937_64 random(20240611u + static_cast<std::uint64_t>(count));
    f->count = count;
    f->signal = stepSignal(count, random);
    std::uniform_real_distribution<double> weight(0.5, 1.5);
    f->weights.resize(count);
    for (double& w : f->weights)
        w = weight(random);

    f->shortWindow = windowStage(f->signal, SHORT_WINDOW);
    f->longWindow = windowStage(f->signal, LONG_WINDOW);
    f->breakpoints = merged({LIST_END}, f->shortWindow.passed, count);

    // At 1000 samples this gives 10, 20 and so on up to 990: 99 entries, none at 0 or at the
    // count.
    for (std::int32_t b = DENSE_SPACING; b < count; b += DENSE_SPACING)
        f->dense.push_back(b);
    f->dense.push_back(LIST_END);
    return f;
}

}  // namespace

const Fixture& fixture(std::int32_t count)
{
    static std::map<std::int32_t, std::unique_ptr<Fixture>> built;
    // A null slot means not built yet. Entries are never erased, so returned references stay valid
    // until static destruction.
    auto& slot = built[count];
    if (!slot)
        slot = build(count);
    return *slot;
}

const Collection& collection(std::int32_t traces, std::int32_t count)
{
    static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<Collection>> built;
    auto& slot = built[{traces, count}];
    if (!slot) {
        slot = std::make_unique<Collection>();
        slot->traces = traces;
        slot->count = count;
        std::mt19937_64 random(20240611u + static_cast<std::uint64_t>(traces) * 7919u + count);
        std::uniform_real_distribution<double> weight(0.5, 1.5);
        for (std::int32_t k = 0; k < traces; ++k) {
            const std::vector<double> trace = stepSignal(count, random);
            slot->signal.insert(slot->signal.end(), trace.begin(), trace.end());
        }
        slot->weights.resize(slot->signal.size());
        for (double& w : slot->weights)
            w = weight(random);
    }
    return *slot;
}

std::int64_t listLength(const std::vector<std::int32_t>& list)
{
    std::int64_t n = 0;
    while (list[n] != LIST_END)
        ++n;
    return n;
}

std::int64_t touchedLineBytes(const double* values, const std::vector<std::int32_t>& list)
{
    // The entries ascend, so each new line shows as a change from the last.
    constexpr std::uintptr_t LINE = 64;
    std::int64_t lines = 0;
    std::uintptr_t last = 0;
    for (std::int64_t r = 0; list[r] != LIST_END; ++r) {
        const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(values + list[r]) / LINE;
        if (r == 0 || line != last)
            ++lines;
        last = line;
    }
    return lines * static_cast<std::int64_t>(LINE);
}

}  // namespace bench
