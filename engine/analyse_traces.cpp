// A collection of traces, each analysed exactly as analyseTrace would alone.
//
// Work goes to the threads of the worker pool in groups of consecutive
// traces, as many as the widest lane kernel carries side by side. Within a
// group every trace is prepared first (beginAnalysis); then, window by
// window, the step statistics of all of its traces that use that window are
// computed at once in SIMD lanes (statistic_lanes.h, the very doubles of
// stepStatistic for each), and each trace takes its candidates from its
// own; last every trace is segmented (finishAnalysis), about half of the
// work. That last part is shared out trace by trace: once a group's
// statistics are done, any thread may finish its traces, and a thread that
// has no group left to start helps the groups still running, so the call
// does not wait on one thread's last group of many traces (nor on a thread
// the machine holds up). Every trace writes only its own report and
// levels, so nothing depends on the number of threads or on which thread
// ran what; the failing trace of least index decides the outcome (every
// group below a failing one has begun, as in worker_pool.h).
#include "step_engine.h"

#include "breakpoint.h"
#include "statistic_lanes.h"
#include "trace_analysis.h"
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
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

// A group of traces between its statistics and its last traces' ends.
struct GroupSlot {
    std::atomic<bool> ready{false};       // statistics done (or the group failed)
    std::atomic<std::size_t> next{0};     // the next of its traces to finish
    std::atomic<std::size_t> finished{0}; // traces finished
    std::size_t size = 0;                 // traces to finish (0 once failed)
    std::unique_ptr<std::vector<TraceAnalysis>> analyses;  // freed by the last to finish
};

// What the threads of one call share.
struct Collection {
    const TraceInput* traces;
    std::size_t count;
    std::size_t groupSize;
    std::size_t groups;
    const StepSettings* settings;
    unsigned threads;
    std::vector<TraceReport>* reports;
    std::vector<int> statuses;             // each trace's, written by the thread that ran it
    std::unique_ptr<GroupSlot[]> slots;
    std::unique_ptr<engine::LaneScratch[]> scratch;
    std::atomic<bool> failed{false};
    const LevelSource* source = nullptr;
    std::atomic<std::size_t> levelsMade{0};  // traces whose levels exist
    std::atomic<bool> sourceFailed{false};
};

// Waits until the levels of the first `traces` traces exist; false when
// they never will.
bool awaitLevels(Collection& c, std::size_t traces)
{
    while (c.levelsMade.load(std::memory_order_acquire) < traces) {
        if (c.sourceFailed.load(std::memory_order_acquire))
            return false;
        engine::pauseThread();
    }
    return true;
}

// Finishes the traces of group g that no thread has taken yet; false when
// one ran out of memory.
bool finishTraces(Collection& c, std::size_t g)
{
    GroupSlot& slot = c.slots[g];
    bool ok = true;
    for (std::size_t k = slot.next.fetch_add(1, std::memory_order_relaxed); k < slot.size;
         k = slot.next.fetch_add(1, std::memory_order_relaxed)) {
        // The group's memory lives until its last trace is finished, and
        // this one is not yet.
        std::vector<TraceAnalysis>& analyses = *slot.analyses;
        try {
            finishAnalysis(analyses[k]);
        } catch (...) {
            c.statuses[g * c.groupSize + k] = ENGINE_NO_MEMORY;
            c.failed.store(true, std::memory_order_relaxed);
            ok = false;
        }
        if (slot.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == slot.size)
            slot.analyses.reset();
    }
    return ok;
}

// Group g: its traces begun, each once its levels exist, the statistics of
// its windows, then its traces finished with any helpers. Returns 0 or the
// status of its failing trace.
int runGroup(Collection& c, std::size_t g, unsigned worker)
{
    GroupSlot& slot = c.slots[g];
    const std::size_t first = g * c.groupSize;
    const std::size_t last = std::min(c.count, first + c.groupSize);
    std::size_t current = first;
    int status = ENGINE_OK;
    try {
        slot.analyses.reset(new std::vector<TraceAnalysis>(last - first));
        std::vector<TraceAnalysis>& group = *slot.analyses;
        std::vector<std::int32_t> windows;
        for (; current < last; ++current) {
            if (!awaitLevels(c, current + 1)) {
                status = ENGINE_NO_MEMORY;  // the call's outcome: the source's
                break;
            }
            TraceAnalysis& a = group[current - first];
            a.signal = c.traces[current].signal;
            a.weights = c.traces[current].weights;
            a.count = c.traces[current].count;
            a.levels = c.traces[current].levels;
            a.settings = c.settings;
            a.report = &(*c.reports)[current];
            c.statuses[current] = beginAnalysis(a);
            if (c.statuses[current] != ENGINE_OK) {
                status = c.statuses[current];
                break;
            }
            windows.insert(windows.end(), a.windows.begin(), a.windows.end());
        }
        if (status == ENGINE_OK) {
            std::sort(windows.begin(), windows.end());
            windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
            if (group.size() == 1) {
                // A trace alone (a single-trace call, or the last of a
                // collection) runs its windows side by side in the lanes,
                // on every thread of the call when it is the only one.
                if (group[0].active) {
                    addWindowCandidates(group[0], c.count == 1 ? c.threads : 1);
                }
            } else {
                for (const std::int32_t window : windows) {
                    groupStatistics(group, window, c.scratch[worker]);
                }
            }
        }
    } catch (...) {
        // Only memory runs out here: the analysis throws nothing else.
        c.statuses[std::min(current, last - 1)] = ENGINE_NO_MEMORY;
        status = ENGINE_NO_MEMORY;
    }
    if (status != ENGINE_OK) {
        // Nothing of the group is finished, and its memory goes now.
        c.failed.store(true, std::memory_order_relaxed);
        slot.analyses.reset();
        slot.ready.store(true, std::memory_order_release);
        return status;
    }
    slot.size = last - first;
    slot.ready.store(true, std::memory_order_release);
    return finishTraces(c, g) ? 0 : ENGINE_NO_MEMORY;
}

// A thread with no group left to start finishes the traces of groups that
// others have begun, until every group's traces are taken (or one failed:
// then the call's results are not kept).
int help(Collection& c)
{
    bool ok = true;
    for (std::size_t from = 0; from < c.groups && !c.failed.load(std::memory_order_relaxed);) {
        bool waiting = false;
        std::size_t firstOpen = c.groups;
        for (std::size_t g = from; g < c.groups; ++g) {
            GroupSlot& slot = c.slots[g];
            if (!slot.ready.load(std::memory_order_acquire)) {
                waiting = true;
                firstOpen = std::min(firstOpen, g);
                continue;
            }
            if (slot.next.load(std::memory_order_relaxed) < slot.size)
                ok = finishTraces(c, g) && ok;
        }
        from = firstOpen;
        if (waiting)
            engine::pauseThread();
    }
    return ok ? 0 : ENGINE_NO_MEMORY;
}

}  // namespace

EngineStatus analyseTraces(const TraceInput* traces, std::size_t count, const StepSettings& settings,
                           unsigned threads, std::vector<TraceReport>& reports, std::size_t& failed,
                           const LevelSource* source)
{
    failed = 0;
    Collection c;
    c.traces = traces;
    c.count = count;
    c.groupSize = engine::laneGroupSize(engine::bestLaneKernel());
    c.groups = (count + c.groupSize - 1) / c.groupSize;
    c.settings = &settings;
    c.threads = threads;
    c.reports = &reports;
    c.source = source;
    c.levelsMade.store(source == nullptr ? count : 0, std::memory_order_relaxed);
    // One item per group, then one per thread for the threads to help with.
    const unsigned workers = engine::poolThreads(threads, c.groups);
    const std::size_t helpers = workers > 1 ? workers : 0;
    try {
        reports.assign(count, TraceReport{});
        c.statuses.assign(count, ENGINE_OK);
        c.slots.reset(new GroupSlot[c.groups]);
        c.scratch.reset(new engine::LaneScratch[workers]);
    } catch (const std::bad_alloc&) {
        return ENGINE_NO_MEMORY;
    }
    // `workers` threads exactly: no more than there is scratch for. The
    // calling thread makes the levels first, if they are still to be made.
    const auto job = [&c](std::size_t item, unsigned worker) -> int {
        return item < c.groups ? runGroup(c, item, worker) : help(c);
    };
    const auto makeLevels = [&c]() noexcept {
        if (c.source == nullptr)
            return;
        bool made = false;
        try {
            made = c.source->make(c.source->context, c.levelsMade);
        } catch (...) {
        }
        if (!made) {
            c.failed.store(true, std::memory_order_relaxed);
            c.sourceFailed.store(true, std::memory_order_release);
        }
    };
    const engine::PoolOutcome outcome = engine::runItems(c.groups + helpers, workers, job, makeLevels);
    if (c.sourceFailed.load(std::memory_order_relaxed)) {
        failed = 0;
        return ENGINE_NO_MEMORY;
    }
    if (outcome.status == 0) {
        return ENGINE_OK;
    }
    // The failing trace of least index; every job catches what it throws.
    for (failed = 0; failed < count; ++failed) {
        if (c.statuses[failed] != ENGINE_OK) {
            return static_cast<EngineStatus>(c.statuses[failed]);
        }
    }
    failed = 0;
    return ENGINE_NO_MEMORY;
}
