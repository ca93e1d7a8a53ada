// The worker pool (idea in worker_pool.h). Threads are std::thread, except
// on Windows, where the toolchain's default (win32) thread model has no
// std::thread: there a thin layer over CreateThread, which only needs
// KERNEL32, so the plug-ins keep their short list of DLLs.
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

namespace {

// What the threads of one call share; each worker keeps its own first
// failure, so no two threads write the same memory.
struct Shared {
    std::size_t items;
    ItemFunction function;
    void* context;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
};

struct Worker {
    Shared* shared = nullptr;
    unsigned index = 0;
    PoolOutcome first;   // this worker's failing item of least index
};

void work(Worker& worker) noexcept
{
    Shared& shared = *worker.shared;
    while (!shared.failed.load(std::memory_order_relaxed)) {
        const std::size_t item = shared.next.fetch_add(1, std::memory_order_relaxed);
        if (item >= shared.items)
            return;
        int status;
        try {
            status = shared.function(shared.context, item, worker.index);
        } catch (...) {
            status = STATUS_JOB_THREW;
        }
        if (status != 0) {
            // Items are taken in ascending order, so a worker's first
            // failure is its least.
            if (worker.first.status == 0)
                worker.first = {status, item};
            shared.failed.store(true, std::memory_order_relaxed);
        }
    }
}

#if defined(_WIN32)
class Thread {
public:
    // Starts work(worker); false when no thread could be made.
    bool start(Worker& worker) noexcept
    {
        handle_ = CreateThread(nullptr, 0, &Thread::entry, &worker, 0, nullptr);
        return handle_ != nullptr;
    }
    void join() noexcept
    {
        if (handle_ == nullptr)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static DWORD WINAPI entry(LPVOID worker)
    {
        work(*static_cast<Worker*>(worker));
        return 0;
    }
    HANDLE handle_ = nullptr;
};
#else
class Thread {
public:
    bool start(Worker& worker) noexcept
    {
        try {
            thread_ = std::thread([&worker] { work(worker); });
            return true;
        } catch (...) {
            return false;
        }
    }
    void join() noexcept
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};
#endif

}  // namespace

unsigned machineCores()
{
#if defined(_WIN32)
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const unsigned cores = system.dwNumberOfProcessors;
#else
    unsigned cores = std::thread::hardware_concurrency();
#endif
#if defined(__linux__)
    // The cores this process may run on: a run pinned to some of them
    // (taskset, a batch system's cpuset) would otherwise start a thread for
    // every core of the machine and share its few among them all.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(cores, 1u);
}

void pauseThread() noexcept
{
#if defined(_WIN32)
    SwitchToThread();
#else
    std::this_thread::sleep_for(std::chrono::microseconds(100));
#endif
}

unsigned poolThreads(unsigned requested, std::size_t items)
{
    const unsigned wanted = requested == 0 ? machineCores() : requested;
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, items)));
}

PoolOutcome runPool(std::size_t items, unsigned threads, ItemFunction function, void* context,
                    LeadFunction lead, void* leadContext) noexcept
{
    if (items == 0) {
        if (lead != nullptr)
            lead(leadContext);
        return {};
    }
    const unsigned count = poolThreads(threads, items);
    Shared shared;
    shared.items = items;
    shared.function = function;
    shared.context = context;

    // Without room for the other workers, the calling thread does it all.
    std::unique_ptr<Worker[]> workers(new (std::nothrow) Worker[count]);
    std::unique_ptr<Thread[]> started(count > 1 ? new (std::nothrow) Thread[count - 1] : nullptr);
    Worker alone;
    unsigned running = workers && started ? count : 1;
    Worker* pool = running > 1 ? workers.get() : &alone;
    for (unsigned k = 0; k < running; ++k) {
        pool[k].shared = &shared;
        pool[k].index = k;
    }
    for (unsigned k = 1; k < running; ++k)
        if (!started[k - 1].start(pool[k])) {
            running = k;
            break;
        }
    if (lead != nullptr)
        lead(leadContext);
    work(pool[0]);
    for (unsigned k = 1; k < running; ++k)
        started[k - 1].join();

    PoolOutcome outcome;
    for (unsigned k = 0; k < running; ++k)
        if (pool[k].first.status != 0 && (outcome.status == 0 || pool[k].first.item < outcome.item))
            outcome = pool[k].first;
    return outcome;
}

}  // namespace engine
