// A collection of traces: each is analysed on its own, by analyseTrace, on
// the threads of the worker pool. Every trace writes only its own report and
// its own levels, so nothing depends on the number of threads or on which
// thread ran which trace; the first failure by trace index decides the
// outcome (worker_pool.h).
#include "step_engine.h"

#include "worker_pool.h"

#include <new>

EngineStatus analyseTraces(const TraceInput* traces, std::size_t count, const StepSettings& settings,
                           unsigned threads, std::vector<TraceReport>& reports, std::size_t& failed)
{
    failed = 0;
    try {
        reports.assign(count, TraceReport{});
    } catch (const std::bad_alloc&) {
        return ENGINE_NO_MEMORY;
    }
    const engine::PoolOutcome outcome =
        engine::runItems(count, threads, [&](std::size_t k, unsigned) -> int {
            const TraceInput& t = traces[k];
            return analyseTrace(t.signal, t.weights, t.count, settings, t.levels, reports[k]);
        });
    if (outcome.status == 0) {
        return ENGINE_OK;
    }
    failed = outcome.item;
    // A job that threw ran out of memory: analyseTrace throws nothing else.
    return outcome.status == engine::STATUS_JOB_THREW ? ENGINE_NO_MEMORY
                                                      : static_cast<EngineStatus>(outcome.status);
}
