// Runs a job over the items of a collection on several threads.
//
// Idea: K items, T threads (the calling thread is one of them). Each thread
// takes the next item from one atomic counter, so items start in index order
// and a thread that finishes early takes more (no static split, no idle core
// while a long item runs elsewhere). The job writes each item's results into
// that item's own slots, so what comes out never depends on T or on which
// thread ran what; the pool itself only returns the outcome.
//
// Errors: a job returns 0 or a nonzero status of its own. Once an item has
// failed, threads take no new items, finish the ones they hold and are
// joined; the outcome is the failing item of least index and its status.
// That item is the same for every T: every item below a failed one was
// taken before it, so it has run. A job that throws counts as failing with
// STATUS_JOB_THREW; nothing escapes the pool, and every thread it started
// has ended when it returns.
//
// Cost: one thread start and join per extra thread and call, one atomic
// increment per item. Threads that cannot be started are done without; the
// calling thread alone still runs every item.
//
// Jobs must not call into the MEX host from worker threads (the host is not
// thread-safe): they touch only plain memory.
#ifndef ENGINE_WORKER_POOL_H
#define ENGINE_WORKER_POOL_H

#include <climits>
#include <cstddef>
#include <type_traits>

namespace engine {

// Status of an item whose job threw an exception.
constexpr int STATUS_JOB_THREW = INT_MIN;

struct PoolOutcome {
    int status = 0;          // 0 when every item succeeded, else that of `item`
    std::size_t item = 0;    // the failing item of least index (when status != 0)
};

// The threads a call with `requested` threads over `items` items runs on:
// `requested`, or machineCores() for 0, but no more than the items and
// at least 1. A job's `worker` argument is below this count, so per-thread
// state can be set up for it in advance.
unsigned poolThreads(unsigned requested, std::size_t items);

// The cores this process may run on (on Linux its affinity, as taskset or a
// batch system's cpuset sets it; elsewhere std::thread::hardware_concurrency
// or the system's count), at least 1.
unsigned machineCores();

// Lets a job that waits on another thread's work give up its core for a
// moment (about a tenth of a millisecond; on Windows, the rest of its time
// slice), so that a wait costs little even with more threads than cores.
void pauseThread() noexcept;

using ItemFunction = int (*)(void* context, std::size_t item, unsigned worker);
using LeadFunction = void (*)(void* context);

// Calls function(context, item, worker) once for every item in [0, items)
// (fewer after a failure, see above) on poolThreads(threads, items) threads;
// `worker` numbers the thread, 0 being the caller's. When `lead` is given,
// the calling thread runs lead(leadContext) once the other threads have
// started, before it takes items itself: work only the calling thread may
// do (a host's), side by side with the items; lead must not throw. Never
// throws.
PoolOutcome runPool(std::size_t items, unsigned threads, ItemFunction function, void* context,
                    LeadFunction lead = nullptr, void* leadContext = nullptr) noexcept;

// The same with any callable `job(std::size_t item, unsigned worker) -> int`.
template <class Job>
PoolOutcome runItems(std::size_t items, unsigned threads, Job&& job) noexcept
{
    using Callable = std::remove_reference_t<Job>;
    return runPool(
        items, threads,
        [](void* context, std::size_t item, unsigned worker) -> int {
            return (*static_cast<Callable*>(context))(item, worker);
        },
        const_cast<void*>(static_cast<const void*>(&job)));
}

// The same with a callable `lead()` (noexcept) for the calling thread.
template <class Job, class Lead>
PoolOutcome runItems(std::size_t items, unsigned threads, Job&& job, Lead&& lead) noexcept
{
    using Callable = std::remove_reference_t<Job>;
    using LeadCallable = std::remove_reference_t<Lead>;
    return runPool(
        items, threads,
        [](void* context, std::size_t item, unsigned worker) -> int {
            return (*static_cast<Callable*>(context))(item, worker);
        },
        const_cast<void*>(static_cast<const void*>(&job)),
        [](void* context) { (*static_cast<LeadCallable*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&lead)));
}

}  // namespace engine

#endif  // ENGINE_WORKER_POOL_H
