// The worker pool: every item once, results independent of the thread
// count, the failing item of least index whatever the timing, exceptions
// kept inside, and no thread left running.
#include "statistic_lanes.h"
#include "test_support.h"
#include "worker_pool.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <filesystem>

#include <sched.h>
#endif

namespace {

using namespace testsupport;

constexpr unsigned THREAD_COUNTS[] = {1, 2, 8, 0};

// Threads of this process, where the system tells (-1 elsewhere).
long processThreads()
{
#if defined(__linux__)
    long threads = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
#else
    return -1;
#endif
}

// Items of uneven cost, so threads take turns unpredictably.
double itemValue(std::size_t item)
{
    double value = static_cast<double>(item);
    for (std::size_t k = 0; k < (item * 7919) % 2000; ++k)
        value = value * 0.999 + 1.0;
    return value;
}

TEST(WorkerPool, EveryItemOnceWithTheSameResults)
{
    const std::size_t items = 1000;
    std::vector<double> reference(items);
    for (std::size_t k = 0; k < items; ++k)
        reference[k] = itemValue(k);
    for (const unsigned threads : THREAD_COUNTS) {
        SCOPED_TRACE(threads);
        std::vector<double> results(items, GUARD_DOUBLE);
        std::vector<std::atomic<int>> calls(items);
        std::atomic<bool> workerInRange{true};
        const unsigned workers = engine::poolThreads(threads, items);
        const engine::PoolOutcome outcome = engine::runItems(items, threads, [&](std::size_t item, unsigned worker) {
            calls[item].fetch_add(1);
            if (worker >= workers)
                workerInRange = false;
            results[item] = itemValue(item);
            return 0;
        });
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(workerInRange);
        for (std::size_t k = 0; k < items; ++k)
            ASSERT_EQ(calls[k].load(), 1) << "item " << k;
        EXPECT_TRUE(sameDoubles(results, reference));
    }
}

TEST(WorkerPool, ThreadCounts)
{
    const unsigned cores = engine::machineCores();
    EXPECT_GE(cores, 1u);
    EXPECT_EQ(engine::poolThreads(0, 100000), cores);
    EXPECT_EQ(engine::poolThreads(0, 1), 1u);
    EXPECT_EQ(engine::poolThreads(8, 3), 3u);
    EXPECT_EQ(engine::poolThreads(8, 0), 1u);
    EXPECT_EQ(engine::poolThreads(5, 1000), 5u);

    bool called = false;
    const engine::PoolOutcome none = engine::runItems(0, 4, [&](std::size_t, unsigned) {
        called = true;
        return 1;
    });
    EXPECT_EQ(none.status, 0);
    EXPECT_FALSE(called);
}

// Items 37 and 61 fail; 61 fails at once while 37 takes its time, so with
// several threads 61 is usually seen first. The outcome is item 37 for
// every thread count, and no item after a failure is started late.
TEST(WorkerPool, FirstFailureByIndexWins)
{
    const std::size_t items = 400;
    for (const unsigned threads : THREAD_COUNTS) {
        SCOPED_TRACE(threads);
        const long threadsBefore = processThreads();
        std::atomic<int> calls{0};
        const engine::PoolOutcome outcome = engine::runItems(items, threads, [&](std::size_t item, unsigned) {
            ++calls;
            if (item == 37) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return 5;
            }
            return item == 61 ? 6 : 0;
        });
        EXPECT_EQ(outcome.status, 5);
        EXPECT_EQ(outcome.item, 37u);
        EXPECT_LT(calls.load(), static_cast<int>(items));
        EXPECT_EQ(processThreads(), threadsBefore);
    }
}

TEST(WorkerPool, ExceptionsStayInside)
{
    for (const unsigned threads : THREAD_COUNTS) {
        SCOPED_TRACE(threads);
        const long threadsBefore = processThreads();
        const engine::PoolOutcome outcome = engine::runItems(50, threads, [](std::size_t item, unsigned) -> int {
            if (item == 12)
                throw std::runtime_error("item 12");
            if (item == 20)
                throw std::bad_alloc();
            return 0;
        });
        EXPECT_EQ(outcome.status, engine::STATUS_JOB_THREW);
        EXPECT_EQ(outcome.item, 12u);
        EXPECT_EQ(processThreads(), threadsBefore);
    }
}

// The way the engine uses both pieces: groups of traces as items, one
// scratch per worker. The statistics are those of one call on one thread.
TEST(WorkerPool, LanesStatisticOverThreads)
{
    Random random(0x51ed);
    const std::size_t traceCount = 77;
    std::vector<std::vector<double>> signals;
    std::vector<std::int32_t> counts;
    for (std::size_t k = 0; k < traceCount; ++k) {
        signals.push_back(random.signal(static_cast<std::size_t>(random.integer(1, 900))));
        counts.push_back(static_cast<std::int32_t>(signals.back().size()));
    }
    const std::int32_t window = 16;
    auto statistics = [&](unsigned threads) {
        std::vector<std::vector<double>> out;
        std::vector<engine::LaneTrace> views;
        for (std::size_t k = 0; k < traceCount; ++k) {
            out.emplace_back(signals[k].size(), GUARD_DOUBLE);
            views.push_back({signals[k].data(), nullptr, counts[k], out.back().data()});
        }
        std::vector<int> status(traceCount, -99);
        const std::size_t group = static_cast<std::size_t>(engine::laneGroupSize(engine::LaneKernel::best));
        const std::size_t items = (traceCount + group - 1) / group;
        std::vector<engine::LaneScratch> scratch(engine::poolThreads(threads, items));
        const engine::PoolOutcome outcome = engine::runItems(items, threads, [&](std::size_t item, unsigned worker) {
            const std::size_t first = item * group;
            const std::size_t size = std::min(group, traceCount - first);
            return engine::stepStatisticLanes(std::span(views).subspan(first, size), window,
                                              status.data() + first, scratch[worker]);
        });
        EXPECT_EQ(outcome.status, 0);
        for (const int s : status)
            EXPECT_TRUE(s == 0 || s == STATUS_WINDOW_TOO_LONG);
        return out;
    };
    const auto single = statistics(1);
    for (const unsigned threads : {2u, 8u}) {
        const auto threaded = statistics(threads);
        for (std::size_t k = 0; k < traceCount; ++k)
            ASSERT_TRUE(sameDoubles(threaded[k], single[k])) << threads << " threads, trace " << k;
    }
}

#if defined(__linux__)
// A run pinned to fewer cores than the machine has (taskset, a batch
// system's cpuset) takes as many threads by default as it may run on.
TEST(WorkerPool, TheDefaultIsTheCoresThisProcessMayRunOn)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = engine::machineCores();
    const unsigned threads = engine::poolThreads(0, 100);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(threads, 1u);
    EXPECT_EQ(engine::machineCores(), static_cast<unsigned>(CPU_COUNT(&before)));
}
#endif

}  // namespace
