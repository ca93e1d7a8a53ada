// The lanes statistic against the library's stepStatistic, trace by trace,
// bit for bit (any NaN matching any NaN, see statistic_lanes.h), for every
// kernel this machine runs, each forced in turn, so the scalar and SSE2 code
// is tested on wider processors too, and the eight-lane code through avx2x8
// where AVX-512 is missing.
#include "statistic_lanes.h"
#include "lane_kernel_cases.h"
#include "test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using engine::LaneKernel;

// Slots past each output that nothing may write.
constexpr std::size_t GUARD_SLOTS = 9;

struct Trace {
    std::vector<double> signal;
    std::vector<double> weights;  // empty: unweighted
};

struct Outcome {
    int returned;
    std::vector<int> status;
    std::vector<std::vector<double>> statistic;  // count + GUARD_SLOTS each
};

Outcome runLanes(const std::vector<Trace>& traces, std::int32_t window, LaneKernel kernel,
             engine::LaneScratch& scratch)
{
    Outcome run{0, std::vector<int>(traces.size(), -99), {}};
    std::vector<engine::LaneTrace> views(traces.size());
    for (std::size_t k = 0; k < traces.size(); ++k) {
        const Trace& t = traces[k];
        run.statistic.emplace_back(t.signal.size() + GUARD_SLOTS, GUARD_DOUBLE);
        views[k] = {t.signal.data(), t.weights.empty() ? nullptr : t.weights.data(),
                    static_cast<std::int32_t>(t.signal.size()), run.statistic.back().data()};
    }
    run.returned = engine::stepStatisticLanes(views, window, run.status.data(), scratch, kernel);
    return run;
}

// stepStatistic of each trace alone, in the same guarded buffers. A trace
// of no samples is left alone (the library needs one at least).
Outcome runSingly(const std::vector<Trace>& traces, std::int32_t window)
{
    Outcome run{0, {}, {}};
    for (const Trace& t : traces) {
        run.statistic.emplace_back(t.signal.size() + GUARD_SLOTS, GUARD_DOUBLE);
        const auto count = static_cast<std::int32_t>(t.signal.size());
        if (count == 0) {
            run.status.push_back(window > 0 ? STATUS_WINDOW_TOO_LONG : 0);
            continue;
        }
        run.status.push_back(stepStatistic(t.signal.data(), t.weights.empty() ? nullptr : t.weights.data(),
                                           count, window, run.statistic.back().data()));
    }
    return run;
}

::testing::AssertionResult sameRuns(const Outcome& lanes, const Outcome& single)
{
    if (lanes.returned != 0)
        return ::testing::AssertionFailure() << "returned " << lanes.returned;
    for (std::size_t k = 0; k < single.statistic.size(); ++k) {
        if (lanes.status[k] != single.status[k])
            return ::testing::AssertionFailure()
                   << "trace " << k << ": status " << lanes.status[k] << ", expected " << single.status[k];
        const auto same = sameDoubles(lanes.statistic[k], single.statistic[k]);
        if (!same)
            return ::testing::AssertionFailure() << "trace " << k << " of "
                                                 << single.statistic[k].size() - GUARD_SLOTS
                                                 << " samples: " << same.message();
    }
    return ::testing::AssertionSuccess();
}

// Random traces of the given lengths: every kind of test_support's signals
// (ties, wide scales, steps, plateaus of inexact decimals, zeros and -0.0,
// NaN and infinities), weighted with probability `weightedShare`.
std::vector<Trace> makeTraces(Random& random, const std::vector<std::int32_t>& lengths,
                              double weightedShare)
{
    std::vector<Trace> traces;
    for (const std::int32_t length : lengths) {
        Trace t{random.signal(static_cast<std::size_t>(length)), {}};
        if (random.chance(weightedShare))
            t.weights = random.weights(static_cast<std::size_t>(length));
        traces.push_back(std::move(t));
    }
    return traces;
}

class StatisticLanes : public ::testing::TestWithParam<LaneKernel> {
protected:
    void SetUp() override
    {
        if (!engine::laneKernelRuns(GetParam()))
            GTEST_SKIP() << engine::laneKernelName(GetParam()) << " does not run on this machine";
    }

    // Every trace equal to its single call, for each window.
    void expectSingleResults(const std::vector<Trace>& traces, const std::vector<std::int32_t>& windows)
    {
        for (const std::int32_t window : windows) {
            SCOPED_TRACE("window " + std::to_string(window));
            EXPECT_TRUE(sameRuns(runLanes(traces, window, GetParam(), scratch_), runSingly(traces, window)));
        }
    }

    engine::LaneScratch scratch_;
};

// Windows around the edge cases: none, the shortest, a chunk of rows and
// beyond it (the three streams of long windows), and the whole trace.
TEST_P(StatisticLanes, EqualLengths)
{
    Random random(0x1a2e5);
    for (const double weightedShare : {0.0, 1.0}) {
        for (const std::int32_t count : {1, 2, 7, 64, 1500}) {
            SCOPED_TRACE((weightedShare > 0 ? "weighted, " : "unweighted, ") + std::to_string(count) +
                         " samples");
            // Groups full, one trace short of full, one over, and a single trace.
            const std::size_t group = static_cast<std::size_t>(engine::laneGroupSize(GetParam()));
            for (const std::size_t traces : {group, group - 1, 2 * group + 1, std::size_t{1}}) {
                const auto collection = makeTraces(random, std::vector<std::int32_t>(traces, count), weightedShare);
                expectSingleResults(collection, {0, 1, 2, 3, 8, 64, 511, 512, 513, 700, count - 1, count,
                                                 count + 1});
            }
        }
    }
}

// Lengths all different and unsorted, zero-length and very short traces
// among them, both forms in one call: each lane reflects at its own end.
TEST_P(StatisticLanes, MixedLengthsAndForms)
{
    Random random(0x3b7c1);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::int32_t> lengths;
        const int traces = random.integer(1, 60);
        for (int k = 0; k < traces; ++k)
            lengths.push_back(random.chance(0.2) ? random.integer(0, 4) : random.integer(5, 2200));
        const auto collection = makeTraces(random, lengths, random.real(0.0, 1.0));
        std::vector<std::int32_t> windows{0, 1, 2, 5, 20, 600};
        windows.push_back(random.integer(1, 2200));
        expectSingleResults(collection, windows);
    }
}

// Values whose chains must carry exactly: a constant trace beside others
// (its statistic is exact zeros), a trace of -0.0 only, large magnitudes
// that overflow to infinity, and NaN and infinities at the first and last
// samples, where the reflection reads them twice.
TEST_P(StatisticLanes, SpecialValues)
{
    const std::int32_t count = 40;
    std::vector<Trace> traces;
    traces.push_back({std::vector<double>(count, 0.1), {}});
    traces.push_back({std::vector<double>(count, -0.0), {}});
    std::vector<double> huge(count, 1e308);
    huge[count / 2] = -1e308;
    traces.push_back({huge, {}});
    std::vector<double> ends(count, 1.0);
    ends.front() = NaN;
    ends.back() = Inf;
    traces.push_back({ends, {}});
    std::vector<double> negative(count, 2.0);
    negative[3] = -Inf;
    traces.push_back({negative, {}});
    traces.push_back({ends, std::vector<double>(count, 1.0)});
    std::vector<double> signedZeros(count, 0.0);
    for (std::int32_t k = 0; k < count; k += 3)
        signedZeros[k] = -0.0;
    traces.push_back({signedZeros, std::vector<double>(count, -0.0)});
    traces.push_back({huge, signedZeros});
    expectSingleResults(traces, {0, 1, 2, 3, 10, count});
}

INSTANTIATE_TEST_SUITE_P(Kernels, StatisticLanes, ::testing::ValuesIn(CONCRETE_KERNELS), kernelName);

TEST(StatisticLanesChoice, BestIsTheWidestThatRuns)
{
    const LaneKernel best = engine::bestLaneKernel();
    EXPECT_TRUE(engine::laneKernelRuns(best));
    EXPECT_NE(best, LaneKernel::avx2x8);
    // Nothing wider than `best` runs.
    for (const LaneKernel wider : {LaneKernel::avx512, LaneKernel::avx2, LaneKernel::sse2}) {
        if (wider == best)
            break;
        EXPECT_FALSE(engine::laneKernelRuns(wider)) << engine::laneKernelName(wider);
    }
    EXPECT_STREQ(engine::laneKernelName(LaneKernel::best), engine::laneKernelName(best));
    EXPECT_EQ(engine::laneGroupSize(LaneKernel::best), engine::laneGroupSize(best));
    // The unit tests carry the eight-lane code on AVX2 registers
    // (lane_kernels_avx2x8.cpp): it runs wherever AVX2 does.
    EXPECT_EQ(engine::laneKernelRuns(LaneKernel::avx2x8), engine::laneKernelRuns(LaneKernel::avx2));
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    EXPECT_TRUE(engine::laneKernelRuns(LaneKernel::sse2));
#endif
#if defined(_WIN32) && defined(__i386__)
    EXPECT_FALSE(engine::laneKernelRuns(LaneKernel::avx2));
#endif
}

// A kernel that cannot run computes nothing, but the statuses are set.
TEST(StatisticLanesChoice, KernelThatCannotRunComputesNothing)
{
    LaneKernel missing = LaneKernel::best;
    for (const LaneKernel kernel : CONCRETE_KERNELS)
        if (!engine::laneKernelRuns(kernel))
            missing = kernel;
    if (missing == LaneKernel::best)
        GTEST_SKIP() << "every kernel runs on this machine";
    engine::LaneScratch scratch;
    const std::vector<Trace> traces{{{1, 2, 3}, {}}, {{1, 2}, {}}};
    const Outcome run = runLanes(traces, 3, missing, scratch);
    EXPECT_EQ(run.returned, engine::STATUS_LANES_UNAVAILABLE);
    EXPECT_EQ(run.status, (std::vector<int>{0, STATUS_WINDOW_TOO_LONG}));
    EXPECT_TRUE(sameDoubles(run.statistic[0], std::vector<double>(3 + GUARD_SLOTS, GUARD_DOUBLE)));
}

}  // namespace
