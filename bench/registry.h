// Registration of a benchmark at every size. Names read
// "<routine>/<variant>/<samples>"; a floor kernel is registered as
// "floor:<routine>/<variant>/<samples>" so that the report pairs the two.
#ifndef BENCH_REGISTRY_H
#define BENCH_REGISTRY_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

constexpr std::int32_t SIZES[] = {1000, 10000, 100000, 1000000, 10000000};

// Time per sample in the report comes from this counter.
inline void countSamples(benchmark::State& state, std::int64_t samples, std::int64_t bytes)
{
    state.SetItemsProcessed(state.iterations() * samples);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["samples"] = static_cast<double>(samples);
}

// "w20" for window 20. (Built by appending: g++ 12 warns falsely about
// "literal" + std::string at -O3.)
inline std::string windowTag(std::int32_t window)
{
    std::string tag = "w";
    tag.append(std::to_string(window));
    return tag;
}

template <class Body>
void registerSizes(const std::string& name, Body body, bool manualTime = false)
{
    for (const std::int32_t count : SIZES) {
        auto* b = benchmark::RegisterBenchmark((name + "/" + std::to_string(count)).c_str(),
                                               [body, count](benchmark::State& state) { body(state, count); });
        b->Unit(benchmark::kMicrosecond);
        if (manualTime)
            b->UseManualTime();
    }
}

}  // namespace bench

#endif  // BENCH_REGISTRY_H
