// The engine's two native pieces as the Windows build runs them: the lanes
// statistic (the kernels this build has, each forced in turn) bit for bit
// against stepStatistic, and the worker pool on its CreateThread layer.
#include "case_support.h"

#include "breakpoint.h"
#include "statistic_lanes.h"
#include "worker_pool.h"

#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// The weights are either empty, which the cases pass on as a null pointer for the unweighted form,
// or exactly as long as the signal.
struct Trace {
    std::vector<double> signal;
    std::vector<double> weights;
};

// Mixed lengths, both forms, NaN, infinities and -0.0 among the samples.
std::vector<Trace> traces()
{
    // A fixed seed gives each run of this build the same traces, so a trace number in a failure
    // message can be reproduced.
    std::mt19937_64 random(6151);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -0.0};
    std::vector<Trace> list;
    for (int k = 0; k < 37; ++k) {
        Trace t;
        // The length is 0 to 1499, so an empty trace is possible; the comparison has to cope with
        // it.
        t.signal.resize(random() % 1500);
        // About one sample in 97 becomes one of the three specials, the others lie between -50 and
        // 50.
        for (double& x : t.signal)
            x = random() % 97 == 0 ? specials[random() % 3] : value(random);
        // Traces 0, 3, ..., 36 get weights, 13 of the 37. A NaN sample, the one value for which x
        // == x is false, gets weight 0; the others get 0.5, 1.5, 2.5 or 3.5, infinities included.
        if (k % 3 == 0)
            for (double x : t.signal)
                t.weights.push_back(x == x ? 0.5 + (random() % 4) : 0.0);
        list.push_back(std::move(t));
    }
    return list;
}

// Bit for bit, except that any NaN matches any NaN (see statistic_lanes.h).
bool sameValue(double a, double b)
{
    // memcmp tells -0.0 from 0.0, which == would take for equal.
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Each kernel takes the whole collection in one call, and each trace is then computed again alone
// by stepStatistic. One scratch serves every window and both kernels, so leftovers of an earlier
// call would show up as a difference.
void lanesEqualSingleCalls(const Modules&, CaseReport& report)
{
    const std::vector<Trace> collection = traces();
    engine::LaneScratch scratch;
    for (const engine::LaneKernel kernel : {engine::LaneKernel::scalar, engine::LaneKernel::sse2}) {
        const std::string name = engine::laneKernelName(kernel);
        report.expect(engine::laneKernelRuns(kernel), name + " does not run");
        for (const std::int32_t window : {0, 1, 2, 9, 64, 700}) {
            std::vector<std::vector<double>> out;
            std::vector<engine::LaneTrace> views;
            for (const Trace& t : collection) {
                // The views keep pointers into these buffers while out still grows. That holds
                // because a growing vector moves its inner vectors, and a moved vector keeps its
                // heap buffer.
                out.emplace_back(t.signal.size());
                views.push_back({t.signal.data(), t.weights.empty() ? nullptr : t.weights.data(),
                                 static_cast<std::int32_t>(t.signal.size()), out.back().data()});
            }
            std::vector<int> status(collection.size());
            report.expect(engine::stepStatisticLanes(views, window, status.data(), scratch, kernel) == 0,
                          name + ": the call failed");
            for (std::size_t k = 0; k < collection.size(); ++k) {
                const Trace& t = collection[k];
                // An empty trace went into the lanes call with the others, but its status is not
                // compared.
                if (t.signal.empty())
                    continue;
                std::vector<double> expected(t.signal.size());
                const int single = stepStatistic(t.signal.data(), t.weights.empty() ? nullptr : t.weights.data(),
                                                 static_cast<std::int32_t>(t.signal.size()), window,
                                                 expected.data());
                // The statuses must agree even when the single call fails; the samples are
                // compared only when it returned 0, and only up to the first difference.
                bool same = status[k] == single;
                for (std::size_t i = 0; same && single == 0 && i < expected.size(); ++i)
                    same = sameValue(expected[i], out[k][i]);
                report.expect(same, name + ", window " + std::to_string(window) + ": trace " +
                                        std::to_string(k) + " differs from stepStatistic");
            }
        }
    }
    // No AVX on 32-bit Windows: its stack is not aligned for AVX spills.
    report.expect(!engine::laneKernelRuns(engine::LaneKernel::avx2), "avx2 chosen on 32-bit Windows");
    report.notes.push_back(std::string("       lanes kernel here: ") + engine::laneKernelName(engine::LaneKernel::best));
}

void poolOnWindowsThreads(const Modules&, CaseReport& report)
{
    const std::size_t items = 300;
    std::vector<double> reference;
    // One thread comes first because that run fills the reference. 0 leaves the number of threads
    // to the pool.
    for (const unsigned threads : {1u, 2u, 8u, 0u}) {
        std::vector<double> results(items);
        // No lock is needed: each item writes its own element of results and no other.
        const engine::PoolOutcome ok = engine::runItems(items, threads, [&](std::size_t item, unsigned) {
            double v = static_cast<double>(item);
            // The work is uneven on purpose: item 0 does no rounds, item 1 does 1919 and item 2
            // does 838, so on several threads the items need not finish in index order.
            for (std::size_t k = 0; k < (item * 7919) % 3000; ++k)
                v = v * 0.999 + 1.0;
            results[item] = v;
            return 0;
        });
        report.expect(ok.status == 0, "a job without failures failed");
        if (reference.empty())
            reference = results;
        report.expect(std::memcmp(reference.data(), results.data(), items * sizeof(double)) == 0,
                      std::to_string(threads) + " threads give other results than 1");

        // Two items fail in different ways. Whichever thread gets there first, the outcome must
        // name the lower index, 40, and not the status 3 of item 90.
        const engine::PoolOutcome failed = engine::runItems(items, threads, [](std::size_t item, unsigned) -> int {
            if (item == 40)
                throw std::runtime_error("item 40");
            return item == 90 ? 3 : 0;
        });
        report.expect(failed.status == engine::STATUS_JOB_THREW && failed.item == 40,
                      std::to_string(threads) + " threads: the first failure is not item 40's exception");
    }
    report.expect(engine::machineCores() >= 1, "no cores");
}

constexpr Case CASES[] = {
    {"lanes statistic equals stepStatistic, scalar and SSE2", lanesEqualSingleCalls},
    {"worker pool: same results on 1, 2, 8 threads and the cores; first failure by index",
     poolOnWindowsThreads},
};

}  // namespace

std::span<const Case> engineCases()
{
    return CASES;
}
