// A collection of traces, each analysed exactly as analyseTrace would alone.
//
// Work goes to the threads of the worker pool in groups of consecutive
// traces, as many as the widest lane kernel carries side by side. Within a
// group every trace is prepared first (beginAnalysis); then, window by
// window, the step statistics of all of its traces that use that window are
// computed at once in SIMD lanes (statistic_lanes.h, the very doubles of
// stepStatistic for each), and each trace takes its candidates from its
// own; last every trace is segmented (finishAnalysis). Every trace writes
// only its own report and levels, so nothing depends on the number of
// threads or on which thread ran what; the failing trace of least index
// decides the outcome (worker_pool.h).
#include "step_engine.h"

#include "breakpoint.h"
#include "statistic_lanes.h"
#include "trace_analysis.h"
#include "worker_pool.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Statistics of one window for the analyses of a group that use it.
void groupStatistics(std::vector<TraceAnalysis>& group, std::int32_t window, engine::LaneScratch& scratch)
{
    std::vector<engine::LaneTrace> lanes;
    std::vector<TraceAnalysis*> owners;
    for (TraceAnalysis& a : group) {
        if (a.active && std::find(a.windows.begin(), a.windows.end(), window) != a.windows.end()) {
            a.work.resize(static_cast<std::size_t>(a.count));
            lanes.push_back(engine::LaneTrace{a.trace.z, analysisWeights(a), a.count, a.work.data()});
            owners.push_back(&a);
        }
    }
    if (lanes.empty()) {
        return;
    }
    // A trace alone in its group (a single-trace call, or the one trace of
    // a group long enough for this window) runs the single-trace code: the
    // lanes would carry it beside copies of itself, at one and a half to
    // four times its time (the one-trace figures of bench/bench_lanes.cpp).
    // When no scratch is to be had, too, trace by trace: the same doubles
    // either way.
    std::vector<int> statuses(lanes.size(), 0);
    if (lanes.size() == 1 ||
        engine::stepStatisticLanes(lanes, window, statuses.data(), scratch) != 0) {
        for (const engine::LaneTrace& lane : lanes) {
            stepStatistic(lane.signal, lane.weights, lane.count, window, lane.statistic);
        }
    }
    for (std::size_t k = 0; k < owners.size(); ++k) {
        addCandidates(*owners[k], window, lanes[k].statistic);
    }
}

}  // namespace

EngineStatus analyseTraces(const TraceInput* traces, std::size_t count, const StepSettings& settings,
                           unsigned threads, std::vector<TraceReport>& reports, std::size_t& failed)
{
    failed = 0;
    const std::size_t size = engine::laneGroupSize(engine::bestLaneKernel());
    const std::size_t groups = (count + size - 1) / size;
    std::vector<int> statuses;
    std::unique_ptr<engine::LaneScratch[]> scratch;
    const unsigned workers = engine::poolThreads(threads, groups);
    try {
        reports.assign(count, TraceReport{});
        statuses.assign(count, 0);
        scratch.reset(new engine::LaneScratch[workers]);
    } catch (const std::bad_alloc&) {
        return ENGINE_NO_MEMORY;
    }
    const engine::PoolOutcome outcome =
        engine::runItems(groups, threads, [&](std::size_t g, unsigned worker) -> int {
            const std::size_t first = g * size;
            const std::size_t last = std::min(count, first + size);
            std::vector<TraceAnalysis> group(last - first);
            std::vector<std::int32_t> windows;
            for (std::size_t k = first; k < last; ++k) {
                TraceAnalysis& a = group[k - first];
                a.signal = traces[k].signal;
                a.weights = traces[k].weights;
                a.count = traces[k].count;
                a.levels = traces[k].levels;
                a.settings = &settings;
                a.report = &reports[k];
                statuses[k] = beginAnalysis(a);
                if (statuses[k] != ENGINE_OK) {
                    return statuses[k];
                }
                windows.insert(windows.end(), a.windows.begin(), a.windows.end());
            }
            std::sort(windows.begin(), windows.end());
            windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
            if (group.size() == 1) {
                // A trace alone (a single-trace call, or the last of a
                // collection) runs its windows side by side in the lanes,
                // on every thread of the call when it is the only one.
                if (group[0].active) {
                    addWindowCandidates(group[0], count == 1 ? threads : 1);
                }
            } else {
                for (const std::int32_t window : windows) {
                    groupStatistics(group, window, scratch[worker]);
                }
            }
            for (TraceAnalysis& a : group) {
                finishAnalysis(a);
            }
            return 0;
        });
    if (outcome.status == 0) {
        return ENGINE_OK;
    }
    // A job that threw ran out of memory: the analysis throws nothing else.
    if (outcome.status == engine::STATUS_JOB_THREW) {
        failed = outcome.item * size;
        return ENGINE_NO_MEMORY;
    }
    failed = outcome.item * size;
    while (failed < count && statuses[failed] == ENGINE_OK) {
        failed = failed + 1;
    }
    return static_cast<EngineStatus>(outcome.status);
}
