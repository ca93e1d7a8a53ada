// The windows of one trace side by side in the lanes, fused with the
// candidate scan (windowCandidates), against stepStatistic and
// scanCandidates window by window: the same candidates in the same order,
// bit for bit, for every kernel this machine runs (each forced in turn), on
// traces of awkward lengths, both forms, NaN, infinities and zero weights,
// and for any number of threads.
#include "candidates.h"
#include "lane_kernel_cases.h"
#include "statistic_lanes.h"
#include "test_support.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using engine::LaneKernel;

// Levels with noise, rounded to ties at odd lengths, NaN-free; the first
// sample far below, so that every window rises into position 1.
std::vector<double> levelsWithTies(Random& random, std::int32_t count)
{
    std::vector<double> x(static_cast<std::size_t>(count));
    double level = 0.0;
    for (double& v : x) {
        level = random.chance(0.001) ? random.real(-5.0, 5.0) : level;
        v = count % 2 != 0 ? std::round(level + random.real(-2.0, 2.0)) : level + random.real(-2.0, 2.0);
    }
    x[0] = -20.0;
    return x;
}

struct Trace {
    std::vector<double> z;
    std::vector<double> weights;  // empty: unweighted
    PreparedTrace prepared()
    {
        PreparedTrace t;
        t.count = static_cast<std::int64_t>(z.size());
        t.z = z.data();
        t.weights = weights;
        return t;
    }
};

std::vector<Candidate> windowByWindow(const PreparedTrace& trace, const std::vector<std::int32_t>& windows,
                                      double deviation, double threshold)
{
    std::vector<Candidate> found;
    std::vector<double> statistic(static_cast<std::size_t>(trace.count));
    for (const std::int32_t window : windows) {
        if (window > trace.count)
            continue;
        stepStatistic(trace.z, trace.weights.empty() ? nullptr : trace.weights.data(),
                      static_cast<std::int32_t>(trace.count), window, statistic.data());
        scanCandidates(trace, window, deviation, threshold, statistic.data(), found);
    }
    return found;
}

::testing::AssertionResult sameCandidates(const std::vector<Candidate>& actual, const std::vector<Candidate>& expected)
{
    for (std::size_t k = 0; k < std::min(actual.size(), expected.size()); ++k) {
        const Candidate& a = actual[k];
        const Candidate& e = expected[k];
        if (a.position != e.position || a.window != e.window || !sameDouble(a.strength, e.strength))
            return ::testing::AssertionFailure()
                   << "candidate " << k << ": position " << a.position << " window " << a.window << " strength "
                   << describe(a.strength) << ", expected " << e.position << " " << e.window << " "
                   << describe(e.strength);
    }
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " candidates, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

class WindowCandidates : public ::testing::TestWithParam<LaneKernel> {
protected:
    void SetUp() override
    {
        if (!engine::laneKernelRuns(GetParam()))
            GTEST_SKIP() << engine::laneKernelName(GetParam()) << " does not run on this machine";
    }

    // Candidates at a bound that takes every peak and at one that takes
    // some, on 1 and 3 threads, equal to the window-by-window ones.
    void expectWindowByWindow(Trace& t, const std::vector<std::int32_t>& windows)
    {
        const PreparedTrace trace = t.prepared();
        double scale = 0.0;
        for (const double v : t.z)
            if (std::isfinite(v))
                scale = std::max(scale, std::fabs(v));
        for (const double threshold : {0.0, 0.2}) {
            const double deviation = scale > 0.0 ? scale : 1.0;
            const std::vector<Candidate> expected = windowByWindow(trace, windows, deviation, threshold);
            for (const unsigned threads : {1u, 3u}) {
                SCOPED_TRACE("threshold " + std::to_string(threshold) + ", " + std::to_string(threads) + " threads");
                std::vector<Candidate> found{Candidate{-5, -5, -5.0}};
                windowCandidates(trace, windows, deviation, threshold, threads, found, GetParam());
                ASSERT_FALSE(found.empty());
                EXPECT_EQ(found.front().position, -5) << "what was there before is kept";
                found.erase(found.begin());
                EXPECT_TRUE(sameCandidates(found, expected));
            }
        }
    }
};

// Lengths around the lane width, the chunks (128 and 512 positions) and the
// group; windows from 1 to
// the whole trace, more of them than a group holds, in no order, with
// repeats and with ones longer than the trace (left out).
TEST_P(WindowCandidates, EqualWindowByWindow)
{
    Random random(0x51d0e);
    for (const double weightedShare : {0.0, 1.0}) {
        for (const std::int32_t count : {1, 2, 3, 5, 8, 17, 129, 130, 511, 512, 513, 1027, 2600}) {
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE((weightedShare > 0 ? "weighted, " : "unweighted, ") + std::to_string(count) +
                             " samples, round " + std::to_string(round));
                Trace t{random.signal(static_cast<std::size_t>(count)), {}};
                if (random.chance(weightedShare))
                    t.weights = random.weights(static_cast<std::size_t>(count));
                std::vector<std::int32_t> windows{2, 1, 3, 4, 8, 16, 64, 511, 512, 513, 700, count, count - 1, count + 1, 2};
                for (int k = 0; k < 6; ++k)
                    windows.push_back(random.integer(1, count + 1));
                expectWindowByWindow(t, windows);
            }
        }
    }
}

// A trace as the engine prepares it (gaps of weight 0 and value 0, the
// rest weighted about 1) and the engine's own ladder of windows.
TEST_P(WindowCandidates, EngineLadderWithGaps)
{
    Random random(0x7a11);
    const std::int32_t count = 5000;
    Trace t{std::vector<double>(count), std::vector<double>(count, 1.0)};
    double level = 0.0;
    for (std::int32_t j = 0; j < count; ++j) {
        if (random.chance(0.01))
            level = random.real(-5.0, 5.0);
        t.z[j] = level + random.real(-1.0, 1.0);
        if (j % 700 < 9) {
            t.z[j] = 0.0;
            t.weights[j] = 0.0;
        }
    }
    expectWindowByWindow(t, defaultWindows(count));
    t.weights.clear();
    expectWindowByWindow(t, defaultWindows(count));
}

// What the kernel hands over, read as the consumer reads it (through the
// values' stride, the two carried positions included): every window's
// stepStatistic, bit for bit, at every position, each delivered at least
// once; lengths around the lane width, the rows (128) and the chunk (512),
// windows enough for two passes and a narrow one, both forms.
TEST_P(WindowCandidates, ValuesAreStepStatisticsAtEveryPosition)
{
    struct Delivered {
        std::vector<std::vector<double>> values;
        std::vector<std::vector<int>> times;
        bool consistent = true;  // a position delivered twice had one value
    };
    const auto sink = [](void* context, const engine::WindowChunk& chunk) {
        auto& d = *static_cast<Delivered*>(context);
        std::vector<double>& values = d.values[static_cast<std::size_t>(chunk.lane)];
        for (std::int64_t p = std::max<std::int64_t>(chunk.first - 2, 0); p < chunk.end; ++p) {
            const double v = chunk.values[(p - chunk.first + 2) * chunk.valueStride];
            const auto at = static_cast<std::size_t>(p);
            if (d.times[static_cast<std::size_t>(chunk.lane)][at]++ > 0 && !sameDouble(values[at], v))
                d.consistent = false;
            values[at] = v;
        }
    };
    Random random(0x5a1e5);
    engine::LaneScratch scratch;
    for (const bool weighted : {false, true}) {
        for (const std::int32_t count : {2, 5, 130, 1027}) {
            SCOPED_TRACE((weighted ? "weighted, " : "unweighted, ") + std::to_string(count) + " samples");
            const std::vector<double> x = levelsWithTies(random, count);
            const std::vector<double> w = weighted ? random.weights(static_cast<std::size_t>(count))
                                                   : std::vector<double>();
            std::vector<std::int32_t> windows;
            for (const std::int32_t n : {1, 2, 3, 4, 8, 16, 64, 129, 511, 512, count - 1, count, 2, 7, 33, 700, 1000})
                if (n >= 1 && n <= count)
                    windows.push_back(n);
            Delivered d;
            d.values.assign(windows.size(), std::vector<double>(static_cast<std::size_t>(count), GUARD_DOUBLE));
            d.times.assign(windows.size(), std::vector<int>(static_cast<std::size_t>(count), 0));
            ASSERT_EQ(engine::stepStatisticWindows(x.data(), weighted ? w.data() : nullptr, count, windows, 0.5,
                                                   sink, &d, scratch, GetParam()),
                      0);
            EXPECT_TRUE(d.consistent);
            std::vector<double> expected(static_cast<std::size_t>(count));
            for (std::size_t k = 0; k < windows.size(); ++k) {
                SCOPED_TRACE("window " + std::to_string(windows[k]));
                stepStatistic(x.data(), weighted ? w.data() : nullptr, count, windows[k], expected.data());
                EXPECT_TRUE(sameDoubles(d.values[k], expected));
                EXPECT_EQ(std::count(d.times[k].begin(), d.times[k].end(), 0), 0) << "positions never delivered";
            }
        }
    }
}

// Long windows, whose passes run with their lanes shifted in time (every
// window longer than the pass's shortest by a multiple of 512, the chunk):
// each chunk exactly as WindowChunk describes it, read as the consumer
// reads it. Values of the chunk and its two before, stepStatistic's bit for
// bit; every block the consumer reads flagged exactly at the candidates
// (or all ones where it reaches the last position), summary bits exactly
// where flags are set and none past the blocks read; chunks of a window
// one after the other, 512 positions each but the last, to the end.
// Lengths where the lanes end in different chunks and at different places
// of a block.
TEST_P(WindowCandidates, LongWindowChunksAreExact)
{
    struct Window {
        std::vector<double> values;
        std::int64_t next = 1;  // the first position of the chunk expected next
    };
    struct Delivered {
        const std::vector<std::vector<double>>* expected;
        double bound;
        std::vector<Window> windows;
        std::vector<std::string> faults;
    };
    // Checks position by position; the first fault is the one to read.
    const auto sink = [](void* context, const engine::WindowChunk& chunk) {
        auto& d = *static_cast<Delivered*>(context);
        const auto lane = static_cast<std::size_t>(chunk.lane);
        const std::vector<double>& expected = (*d.expected)[lane];
        const auto count = static_cast<std::int64_t>(expected.size());
        const std::string where = "window " + std::to_string(lane) + ", chunk from " + std::to_string(chunk.first);
        if (chunk.first != d.windows[lane].next || chunk.end != std::min<std::int64_t>(chunk.first + 512, count))
            d.faults.push_back(where + ": chunk " + std::to_string(chunk.first) + ".." + std::to_string(chunk.end));
        d.windows[lane].next = chunk.end;
        const auto at = [&](std::int64_t p) { return chunk.values[(p - chunk.first + 2) * chunk.valueStride]; };
        for (std::int64_t p = std::max<std::int64_t>(chunk.first - 2, 0); p < chunk.end; ++p)
            if (!sameDouble(at(p), expected[static_cast<std::size_t>(p)]))
                d.faults.push_back(where + ": value at " + std::to_string(p));
        const std::int64_t read = (chunk.end - chunk.first + chunk.block - 1) / chunk.block;
        for (std::int64_t b = 0; b < (512 / chunk.block + 63) / 64 * 64; ++b) {
            const std::int64_t flags = b < 512 / chunk.block ? chunk.flags[b * chunk.flagStride] : 0;
            const bool summarised = (chunk.summary[b / 64 * chunk.flagStride] >> (b % 64) & 1) != 0;
            std::int64_t candidates = 0;
            const std::int64_t from = chunk.first - 1 + b * chunk.block;
            for (std::int64_t t = 0; t < chunk.block && from + t < chunk.end - 1 && b < read; ++t) {
                const std::int64_t p = from + t;
                const double x = expected[static_cast<std::size_t>(p)];
                const double before = p > 0 ? expected[static_cast<std::size_t>(p - 1)] : 0.0;
                const double after = expected[static_cast<std::size_t>(p + 1)];
                const bool peak = x > 0 ? x > before && !(after > x) : x < before && !(after < x);
                if (p > 0 && peak && std::fabs(x) >= d.bound)
                    candidates |= std::int64_t{1} << t;
            }
            const bool open = b < read && flags == -1 && from + chunk.block > chunk.end - 1;
            if (b < read ? flags != candidates && !open : summarised || flags != 0)
                d.faults.push_back(where + ": flags of block " + std::to_string(b));
            if (summarised != (b < read && flags != 0))
                d.faults.push_back(where + ": summary bit of block " + std::to_string(b));
        }
    };
    Random random(0x5a17ed);
    engine::LaneScratch scratch;
    const auto expectExact = [&](std::int32_t count, const std::vector<std::int32_t>& windows, double bound) {
        SCOPED_TRACE(std::to_string(count) + " samples, " + std::to_string(windows.size()) + " windows from " +
                     std::to_string(windows.front()) + ", bound " + std::to_string(bound));
        const std::vector<double> x = levelsWithTies(random, count);
        std::vector<std::vector<double>> expected(windows.size(), std::vector<double>(count));
        for (std::size_t k = 0; k < windows.size(); ++k)
            stepStatistic(x.data(), nullptr, count, windows[k], expected[k].data());
        Delivered d{&expected, bound, std::vector<Window>(windows.size()), {}};
        ASSERT_EQ(engine::stepStatisticWindows(x.data(), nullptr, count, windows, bound, sink, &d, scratch, GetParam()),
                  0);
        for (std::size_t k = 0; k < windows.size(); ++k)
            EXPECT_EQ(d.windows[k].next, count) << "window " << windows[k] << " handed over up to";
        EXPECT_TRUE(d.faults.empty()) << d.faults.size() << " faults, the first: " << d.faults.front();
    };
    const auto ladder = [](std::int32_t from, std::int32_t to) {
        std::vector<std::int32_t> windows;
        for (std::int32_t n = from; n <= to; n *= 2)
            windows.push_back(n);
        return windows;
    };
    // Ladders to an eighth of the trace run shifted (at bound 0 too, where
    // position 0, of value 0, would pass the test of a trough but for the
    // lane's start); to a quarter and beyond, and other lists, not.
    for (const std::int32_t count : {4099, 6001, 8193, 12290, 40000, 70001, 262147}) {
        for (const double bound : {0.5, 0.0})
            expectExact(count, ladder(512, std::max(1024, count / 8)), bound);
        expectExact(count, ladder(512, count / 4), 0.5);
        expectExact(count, ladder(512, count), 0.5);
        expectExact(count, {1536, 1024, 2560, 1024, 512}, 0.5);
    }
    // Traces beyond the caches run shifted to a quarter of the trace.
    expectExact((1 << 22) + 3, ladder(1 << 16, 1 << 20), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Kernels, WindowCandidates, ::testing::ValuesIn(CONCRETE_KERNELS), kernelName);

// A window outside 1 .. count hands nothing over.
TEST(StatisticWindows, WindowOutsideTheTraceHandsNothingOver)
{
    const std::vector<double> x{1, 2, 3, 4};
    engine::LaneScratch scratch;
    int chunks = 0;
    const auto count = [](void* context, const engine::WindowChunk&) { ++*static_cast<int*>(context); };
    for (const std::vector<std::int32_t>& windows : {std::vector<std::int32_t>{2, 5}, std::vector<std::int32_t>{0, 2}}) {
        EXPECT_EQ(engine::stepStatisticWindows(x.data(), nullptr, 4, windows, 0.0, count, &chunks, scratch),
                  STATUS_WINDOW_TOO_LONG);
    }
    EXPECT_EQ(chunks, 0);
    EXPECT_EQ(engine::stepStatisticWindows(x.data(), nullptr, 4, std::vector<std::int32_t>{2, 4}, 0.0, count, &chunks,
                                           scratch),
              0);
    EXPECT_GT(chunks, 0);
}

// A run of positions tested at once (CandidateScan::visitRun, two at a time
// and sixty-four to a mask) keeps what testing them one by one keeps: runs
// of every length up to past two masks, started at odd and even places, on
// values full of ties, values exactly at the bound, both zeros, NaN and
// infinities.
TEST(CandidateScan, ARunKeepsWhatPositionByPositionKeeps)
{
    const double special[] = {0.0, -0.0, 2.0, -2.0, 2.0, 3.0, -3.0, NaN, Inf, -Inf, 2.5, 2.5};
    std::vector<double> values(300);
    for (std::size_t j = 0; j < values.size(); ++j) {
        values[j] = j % 5 == 0 ? special[(j / 5) % 12] : static_cast<double>((j * 7919) % 11) - 5.0;
    }
    for (std::int64_t start = 1; start <= 4; ++start) {
        for (std::int64_t n = 0; n <= 140; ++n) {
            SCOPED_TRACE("from " + std::to_string(start) + ", " + std::to_string(n) + " positions");
            std::vector<Candidate> expected;
            std::vector<Candidate> found;
            CandidateScan one(3, 1.0, 2.0, expected);
            CandidateScan run(3, 1.0, 2.0, found);
            for (std::int64_t p = start; p < start + n; ++p) {
                one.visit(p, values[p - 1], values[p], values[p + 1]);
            }
            run.visitRun(start, values.data() + start, n);
            ASSERT_TRUE(sameCandidates(found, expected));
        }
    }
}

}  // namespace
