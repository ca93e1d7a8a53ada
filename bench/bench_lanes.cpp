// The engine's lanes statistic on a collection against the single-trace
// serial-chain floor, run trace after trace over the same collection in the
// same run, and against stepStatistic called trace by trace. Every kernel
// this processor runs is measured, each forced in turn. Per-sample times
// count every sample of the collection; the lanes figures include
// interleaving and storing.
//
// Two collections: 1000 traces of 10^4 samples (80 MB in, 80 MB out: from
// and to main memory), and 64 such traces (5 MB each way, within the last
// level cache). A streaming copy of the collection into the output
// (memcpy) shows what memory alone costs per sample. And one trace of 10^6
// samples, as a single-trace analysis has it: the kernels then carry that
// trace beside copies of itself in the other lanes, which shows why the
// engine gives a trace alone in its group to stepStatistic instead.
#include "breakpoint.h"
#include "fixtures.h"
#include "floors.h"
#include "lane_layouts.h"
#include "registry.h"
#include "statistic_lanes.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

namespace {

struct Shape {
    std::int32_t traces;
    std::int32_t samples;  // per trace
};
constexpr Shape SHAPES[] = {{1000, 10000}, {64, 10000}, {1, 1000000}};
constexpr std::int32_t WINDOWS[] = {8, 64};

std::int64_t samplesOf(const Collection& c)
{
    return static_cast<std::int64_t>(c.traces) * c.count;
}

std::vector<engine::LaneTrace> views(const Collection& c, bool weighted, std::vector<double>& out)
{
    out.assign(c.signal.size(), 0.0);
    std::vector<engine::LaneTrace> v(static_cast<std::size_t>(c.traces));
    for (std::int32_t k = 0; k < c.traces; ++k)
        v[k] = {c.trace(k), weighted ? c.traceWeights(k) : nullptr, c.count,
                out.data() + static_cast<std::size_t>(k) * c.count};
    return v;
}

void lanes(benchmark::State& state, Shape shape, std::int32_t window, bool weighted,
           engine::LaneKernel kernel)
{
    const Collection& c = collection(shape.traces, shape.samples);
    std::vector<double> out;
    const std::vector<engine::LaneTrace> traces = views(c, weighted, out);
    std::vector<int> status(traces.size());
    engine::LaneScratch scratch;
    for (auto _ : state) {
        if (engine::stepStatisticLanes(traces, window, status.data(), scratch, kernel) != 0) {
            state.SkipWithError("the lanes statistic failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, samplesOf(c), (weighted ? 24 : 16) * samplesOf(c));
}

void chainFloor(benchmark::State& state, Shape shape, std::int32_t window)
{
    const Collection& c = collection(shape.traces, shape.samples);
    const std::int64_t pad = window + 1;
    std::vector<std::vector<double>> padded;
    for (std::int32_t k = 0; k < c.traces; ++k)
        padded.push_back(mirrorPadded(std::vector<double>(c.trace(k), c.trace(k) + c.count), pad));
    for (auto _ : state)
        for (const auto& p : padded)
            benchmark::DoNotOptimize(unweightedChain(p.data() + pad, c.count, window));
    countSamples(state, samplesOf(c), 8 * samplesOf(c));
}

void oneByOne(benchmark::State& state, Shape shape, std::int32_t window, bool weighted)
{
    const Collection& c = collection(shape.traces, shape.samples);
    std::vector<double> out(c.signal.size());
    for (auto _ : state) {
        for (std::int32_t k = 0; k < c.traces; ++k)
            stepStatistic(c.trace(k), weighted ? c.traceWeights(k) : nullptr, c.count, window,
                          out.data() + static_cast<std::size_t>(k) * c.count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, samplesOf(c), (weighted ? 24 : 16) * samplesOf(c));
}

void streamCopy(benchmark::State& state, Shape shape)
{
    const Collection& c = collection(shape.traces, shape.samples);
    std::vector<double> out(c.signal.size());
    for (auto _ : state) {
        std::memcpy(out.data(), c.signal.data(), c.signal.size() * sizeof(double));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, samplesOf(c), 16 * samplesOf(c));
}

// The other layouts, timed the same way (see lane_layouts.h).
void layout(benchmark::State& state, Shape shape, std::int32_t window, LaneLayout which)
{
    const Collection& c = collection(shape.traces, shape.samples);
    std::vector<double> out(c.signal.size());
    LayoutRun run(c, window, which, out.data());
    for (auto _ : state) {
        run.run();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, samplesOf(c), 16 * samplesOf(c));
}

std::string variant(const char* form, std::int32_t window)
{
    std::string name = form;
    name.append("-").append(windowTag(window));
    return name;
}

// Names end in "/<traces>x<samples per trace>".
void add(const std::string& name, Shape shape, std::function<void(benchmark::State&)> body)
{
    std::string full = name;
    full.append("/").append(std::to_string(shape.traces)).append("x").append(std::to_string(shape.samples));
    benchmark::RegisterBenchmark(full.c_str(), body)->Unit(benchmark::kMillisecond);
}

void registerCollection(Shape shape)
{
    using engine::LaneKernel;
    add("stream:stepStatisticLanes/memcpy", shape, [=](benchmark::State& s) { streamCopy(s, shape); });
    for (const std::int32_t window : WINDOWS) {
        for (const bool weighted : {false, true}) {
            const std::string v = variant(weighted ? "weighted" : "unweighted", window);
            for (const LaneKernel kernel : {LaneKernel::scalar, LaneKernel::sse2, LaneKernel::avx2,
                                            LaneKernel::avx512})
                if (engine::laneKernelRuns(kernel))
                    add("stepStatisticLanes/" + v + "-" + engine::laneKernelName(kernel), shape,
                        [=](benchmark::State& s) { lanes(s, shape, window, weighted, kernel); });
            add("single:stepStatisticLanes/" + v, shape,
                [=](benchmark::State& s) { oneByOne(s, shape, window, weighted); });
        }
        const std::string v = variant("unweighted", window);
        add("floor:stepStatisticLanes/" + v, shape,
            [=](benchmark::State& s) { chainFloor(s, shape, window); });
        if (layoutsRun() && shape.traces > 1)
            for (const LaneLayout which : {LaneLayout::gather, LaneLayout::wholeInterleave})
                add(std::string("layout:stepStatisticLanes/") + v + "-" + layoutName(which), shape,
                    [=](benchmark::State& s) { layout(s, shape, window, which); });
    }
}

const bool registered = [] {
    for (const Shape shape : SHAPES)
        registerCollection(shape);
    // What the report states beside the figures: the kernel the engine
    // takes here, and how many traces each kernel runs side by side.
    using engine::LaneKernel;
    benchmark::AddCustomContext("lane_kernel_best", engine::laneKernelName(LaneKernel::best));
    for (const LaneKernel kernel : {LaneKernel::scalar, LaneKernel::sse2, LaneKernel::avx2, LaneKernel::avx512})
        if (engine::laneKernelRuns(kernel))
            benchmark::AddCustomContext(std::string("lane_group_") + engine::laneKernelName(kernel),
                                        std::to_string(engine::laneGroupSize(kernel)));
    return true;
}();

}  // namespace

}  // namespace bench
