// The engine's analysis of whole traces: the cases users met, invariance to
// scale and offset, gaps, weights, outliers, constraints, and errors.
#include "step_engine.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

namespace {

struct Result {
    EngineStatus status;
    std::vector<std::int32_t> positions;
    std::vector<double> levels;
    TraceReport report;
};

Result analyse(const std::vector<double>& x, const StepSettings& settings = {},
               const std::vector<double>& weights = {})
{
    Result r;
    r.levels.assign(x.size(), -7.0);
    r.status = analyseTrace(x.data(), weights.empty() ? nullptr : weights.data(),
                            static_cast<std::int32_t>(x.size()), settings, r.levels.data(), r.report);
    for (const Step& s : r.report.steps) r.positions.push_back(s.position);
    return r;
}

std::vector<double> pulse(std::int64_t before, std::int64_t width, std::int64_t after, double height,
                          unsigned seed)
{
    std::vector<double> x = staircase(before + width + after, {before, before + width}, height, 1.0, seed);
    return x;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(AnalyseTrace, ShortPulsesComeBackWhereTheyAre)
{
    // 10-sigma pulses of 2 and 4 samples after 300 samples, on 20 noise draws.
    for (const std::int64_t width : {2, 4}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const Result r = analyse(pulse(300, width, 300, 10.0, seed));
            ASSERT_EQ(r.status, ENGINE_OK);
            EXPECT_EQ(r.positions, (std::vector<std::int32_t>{300, static_cast<std::int32_t>(300 + width)}))
                << "width " << width << " seed " << seed;
        }
    }
}

// True steps matched one to one by found ones within 2 samples, in order.
std::size_t matched(const std::vector<std::int64_t>& truth, const std::vector<std::int32_t>& found)
{
    std::size_t count = 0;
    std::size_t f = 0;
    for (const std::int64_t t : truth) {
        while (f < found.size() && found[f] < t - 2) {
            ++f;
        }
        if (f < found.size() && found[f] <= t + 2) {
            ++count;
            ++f;
        }
    }
    return count;
}

TEST(AnalyseTrace, TheDefaultPenaltyDecidesAndALowerOnePlacesTheSteps)
{
    // Steps every 10 to 20 samples or 100 to 200 (noise given): the default
    // penalty alone (given as a penalty, one stage) finds k of them, the
    // second stage at max(2 ln N, default - 2 ln k) more. Where the steps
    // are large or sparse, that penalty stands; where they are dense and
    // near the noise, the penalty descends by levels of 2 ln 2 below it,
    // each adding true steps: more than 2 ln N itself (given, one stage)
    // finds, and at least as many true ones as false ones among those it
    // adds. A step-free trace keeps the default penalty and no step.
    const std::int64_t n = 4000;
    const double strict = 2.0 * std::log(4000.0) + 3.0 + 40.0 / std::sqrt(4000.0);
    const double classic = 2.0 * std::log(4000.0);
    struct Case {
        double size;
        std::int64_t shortest;
        bool descends;
    };
    for (const Case c : {Case{2.0, 10, true}, Case{4.0, 10, false}, Case{2.0, 100, false}}) {
        SCOPED_TRACE(std::to_string(c.size) + " sigma every " + std::to_string(c.shortest));
        const std::vector<std::int64_t> truth = stepsEvery(n, c.shortest, 21);
        const std::vector<double> x = staircase(n, truth, c.size, 1.0, 22);
        StepSettings known;
        known.noise = 1.0;
        const Result two = analyse(x, known);
        StepSettings given = known;
        given.penalty = strict;
        const Result one = analyse(x, given);
        given.penalty = classic;
        const Result plain = analyse(x, given);
        ASSERT_GE(one.positions.size(), 2u);
        EXPECT_EQ(one.report.penalty, strict);
        const double lower = std::max(classic, strict - 2.0 * std::log(static_cast<double>(one.positions.size())));
        if (!c.descends) {
            EXPECT_NEAR(two.report.penalty, lower, 1e-12);
            EXPECT_GE(matched(truth, two.positions), matched(truth, one.positions));
            continue;
        }
        const double levels = (strict - two.report.penalty) / (2.0 * std::log(2.0));
        EXPECT_NEAR(levels, std::round(levels), 1e-9);
        EXPECT_LT(two.report.penalty, lower - 2.0);
        const std::size_t gained = matched(truth, two.positions) - matched(truth, plain.positions);
        EXPECT_GT(gained, truth.size() / 10);
        EXPECT_GE(gained, two.positions.size() - plain.positions.size() - gained);
    }
    const Result free = analyse(staircase(n, {}, 0.0, 1.0, 23));
    EXPECT_TRUE(free.positions.empty());
    EXPECT_NEAR(free.report.penalty, strict, 1e-12);
}

TEST(AnalyseTrace, OneLoneOutlierLeavesTheDescentToDenseSteps)
{
    // Dense 2-sigma steps (noise given) descend below the segmentation
    // penalty. One spike in the trace, left out as a lone outlier, is what
    // Gaussian noise throws now and then: they still descend. Three spikes
    // (heavy tails, by the second stage's count) keep the segmentation
    // penalty.
    const std::int64_t n = 4000;
    const std::vector<std::int64_t> truth = stepsEvery(n, 10, 21);
    const std::vector<double> clean = staircase(n, truth, 2.0, 1.0, 22);
    const double classic = 2.0 * std::log(4000.0);
    StepSettings known;
    known.noise = 1.0;
    const Result none = analyse(clean, known);
    ASSERT_LT(none.report.penalty, classic);
    struct Case {
        std::size_t spikes;
        bool descends;
    };
    for (const Case c : {Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(std::to_string(c.spikes) + " spikes");
        std::vector<double> x = clean;
        std::vector<std::int32_t> spikes;
        for (std::size_t k = 0; k < c.spikes; ++k) {
            // In the middle of a segment, far from its neighbours.
            const std::size_t at = 1000 * (k + 1) + 5;
            const auto next = std::upper_bound(truth.begin(), truth.end(), static_cast<std::int64_t>(at));
            const std::int64_t middle = (*(next - 1) + *next) / 2;
            x[static_cast<std::size_t>(middle)] = x[static_cast<std::size_t>(middle)] + 30.0;
            spikes.push_back(static_cast<std::int32_t>(middle));
        }
        const Result r = analyse(x, known);
        ASSERT_EQ(r.report.outliers, spikes);
        if (c.descends) {
            EXPECT_LT(r.report.penalty, classic);
        } else {
            EXPECT_GE(r.report.penalty, classic);
        }
    }
}

TEST(AnalyseTrace, PairsOfLargeValuesAreNoPulseInNoiseThatThrowsOutliers)
{
    // A pair of large values is a pulse in Gaussian noise, also where its two
    // samples differ by more than the outlier bound (13 and 6.5 sigma: the
    // larger alone passes for a lone outlier); where the noise also throws
    // lone spikes (1 in 100 samples), it is the noise's own.
    for (const auto& heights : {std::pair<double, double>{10.0, 10.0}, {13.0, 6.5}, {6.5, 13.0}}) {
        SCOPED_TRACE(std::to_string(heights.first) + ", " + std::to_string(heights.second));
        std::vector<double> x = staircase(10000, {}, 0.0, 1.0, 31);
        x[5000] = x[5000] + heights.first;
        x[5001] = x[5001] + heights.second;
        const Result pulse = analyse(x);
        EXPECT_EQ(pulse.positions, (std::vector<std::int32_t>{5000, 5002}));
        EXPECT_TRUE(pulse.report.outliers.empty());
        for (std::size_t j = 37; j < x.size(); j += 100) {
            x[j] = x[j] + ((j / 100) % 2 == 0 ? 8.0 : -8.0);
        }
        const Result r = analyse(x);
        EXPECT_GE(r.report.outliers.size(), 90u);
        EXPECT_TRUE(r.positions.empty());
    }
}

TEST(AnalyseTrace, NoiseFreeStepsWithAGivenNoise)
{
    std::vector<double> x{0, 0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 0};
    StepSettings settings;
    settings.noise = 0.1;
    const Result r = analyse(x, settings);
    EXPECT_EQ(r.positions, (std::vector<std::int32_t>{4, 8}));
    EXPECT_EQ(r.levels, x);
}

TEST(AnalyseTrace, ALoneSpikeIsReportedAndLeftOut)
{
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::vector<double> x = staircase(200, {100}, 4.0, 1.0, seed);
        x[149] = 1e6;
        const Result r = analyse(x);
        ASSERT_EQ(r.report.outliers, (std::vector<std::int32_t>{149})) << seed;
        ASSERT_EQ(r.positions.size(), 1u) << seed;
        EXPECT_NEAR(r.positions[0], 100, 2) << seed;
        EXPECT_LT(r.levels[149], 10.0);
        // Kept in the fit on request, it becomes a segment of its own.
        StepSettings keep;
        keep.outliers = OUTLIERS_SEGMENT;
        const Result k = analyse(x, keep);
        ASSERT_GE(k.positions.size(), 3u) << seed;
        EXPECT_EQ(k.levels[149], 1e6);
    }
}

TEST(AnalyseTrace, SmallStepBetweenLongSegmentsIsFound)
{
    // 0.5 sigma over two halves of 5e4 samples: far beyond any fixed window.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Result r = analyse(staircase(100000, {50000}, 0.5, 1.0, seed));
        ASSERT_EQ(r.positions.size(), 1u);
        EXPECT_NEAR(r.positions[0], 50000, 50);
    }
}

TEST(AnalyseTrace, ASlowSwingIsABaselineNotSteps)
{
    // A sinusoidal baseline of 1 sigma, at a phase of its own per seed, with
    // steps of 5 sigma or none: a staircase would follow the swing with
    // small steps; the smooth baseline leaves exactly the real ones.
    struct Case {
        double period;
        std::vector<std::int64_t> steps;
    };
    const Case cases[] = {{1000.0, {}}, {2000.0, {}}, {1000.0, {2500, 5000, 7500}}, {1500.0, {3000, 6100}}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::vector<double> x = staircase(10000, c.steps, 5.0, 1.0, seed);
            for (std::size_t j = 0; j < x.size(); ++j) {
                x[j] += std::sin(6.283185307179586 * (static_cast<double>(j) / c.period + 0.37 * seed));
            }
            const Result r = analyse(x);
            EXPECT_EQ(r.positions.size(), c.steps.size()) << "period " << c.period << " seed " << seed;
            if (r.positions.size() != c.steps.size()) {
                continue;
            }
            for (std::size_t k = 0; k < c.steps.size(); ++k) {
                EXPECT_NEAR(r.positions[k], c.steps[k], 2) << "period " << c.period << " seed " << seed;
            }
            // The levels stay the signal's own segment means.
            std::int64_t begin = 0;
            for (std::size_t k = 0; k <= c.steps.size(); ++k) {
                const std::int64_t end = k < c.steps.size() ? r.positions[k] : 10000;
                double sum = 0.0;
                for (std::int64_t j = begin; j < end; ++j) sum += x[j];
                EXPECT_NEAR(r.levels[begin], sum / static_cast<double>(end - begin), 1e-9);
                begin = end;
            }
            // With MaxSteps the fit stays one of levels alone: its steps are
            // the largest, and the swing's own take the places left.
            StepSettings bounded;
            bounded.maxSteps = static_cast<std::int32_t>(c.steps.size()) + 4;
            EXPECT_EQ(analyse(x, bounded).positions.size(), c.steps.size() + 4);
        }
    }
}

TEST(AnalyseTrace, BreakpointsDoNotDependOnScaleOrOffset)
{
    const std::vector<std::int64_t> truth = stepsEvery(3000, 40, 3);
    const std::vector<double> base = staircase(3000, truth, 3.0, 1.0, 4);
    const Result reference = analyse(base);
    ASSERT_GE(reference.positions.size(), truth.size() - 3);
    for (const double scale : {1e-300, 3e-200, 1.0 / 1024.0, 7.0, 1e100, 1e300}) {
        for (const double offset : {0.0, 1000.0}) {
            std::vector<double> x(base.size());
            for (std::size_t j = 0; j < x.size(); ++j) x[j] = (base[j] + offset) * scale;
            const Result r = analyse(x);
            EXPECT_EQ(r.positions, reference.positions) << scale << " " << offset;
            EXPECT_NEAR(r.report.noise / scale, reference.report.noise, 1e-6 * reference.report.noise);
        }
    }
    // Powers of two scale exactly: the very same doubles.
    std::vector<double> x(base.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = base[j] * 0x1p-900;
    const Result r = analyse(x);
    for (std::size_t j = 0; j < x.size(); ++j) ASSERT_EQ(r.levels[j], reference.levels[j] * 0x1p-900);
}

TEST(AnalyseTrace, WeightsOfAnyFiniteSizeAndZeroWeights)
{
    const std::vector<double> x = staircase(2000, {500, 1200}, 4.0, 1.0, 8);
    const Result plain = analyse(x);
    for (const double w : {1e-300, 1.0, 1e308}) {
        const Result r = analyse(x, {}, std::vector<double>(x.size(), w));
        EXPECT_EQ(r.positions, plain.positions) << w;
        EXPECT_NEAR(r.report.noise, plain.report.noise, 1e-9) << w;
    }
    // A zero weight leaves its sample out, as a NaN sample does.
    std::vector<double> weights(x.size(), 1.0);
    std::vector<double> gapped = x;
    for (std::size_t j = 700; j < 760; ++j) {
        weights[j] = 0.0;
        gapped[j] = NaN;
    }
    const Result zero = analyse(x, {}, weights);
    const Result nan = analyse(gapped);
    EXPECT_EQ(zero.positions, nan.positions);
    EXPECT_EQ(nan.positions, (std::vector<std::int32_t>{500, 1200}));
    for (std::size_t j = 700; j < 760; ++j) EXPECT_TRUE(std::isnan(nan.levels[j]));
    EXPECT_EQ(nan.levels[699], nan.levels[760]);
}

TEST(AnalyseTrace, MissingSamplesAnywhere)
{
    std::vector<double> x = staircase(600, {300}, 5.0, 1.0, 9);
    x[0] = NaN;
    x[299] = std::numeric_limits<double>::infinity();
    x[300] = NaN;
    x[599] = -std::numeric_limits<double>::infinity();
    const Result r = analyse(x);
    ASSERT_EQ(r.status, ENGINE_OK);
    // A step next to a gap goes to the first sample of the fit after it.
    EXPECT_EQ(r.positions, (std::vector<std::int32_t>{301}));
    EXPECT_TRUE(std::isnan(r.levels[0]) && std::isnan(r.levels[300]) && std::isnan(r.levels[599]));
    StepSettings strict;
    strict.missing = MISSING_ERROR;
    EXPECT_EQ(analyse(x, strict).status, ENGINE_MISSING);
    EXPECT_EQ(analyse(std::vector<double>(10, NaN)).positions.size(), 0u);
}

TEST(AnalyseTrace, ConstraintsHold)
{
    const std::vector<std::int64_t> truth = stepsEvery(5000, 20, 10);
    const std::vector<double> x = staircase(5000, truth, 4.0, 1.0, 11);
    const Result free = analyse(x);
    ASSERT_GT(free.positions.size(), 100u);
    StepSettings bounded;
    bounded.maxSteps = 25;
    const Result b = analyse(x, bounded);
    EXPECT_LE(b.positions.size(), 25u);
    EXPECT_GE(b.positions.size(), 20u);
    EXPECT_GT(b.report.steps.front().significance, 5.0);
    StepSettings none;
    none.maxSteps = 0;
    EXPECT_TRUE(analyse(x, none).positions.empty());
    StepSettings longSegments;
    longSegments.minSegment = 60;
    const Result m = analyse(x, longSegments);
    std::int32_t begin = 0;
    for (const Segment& s : m.report.segments) {
        EXPECT_EQ(s.first, begin);
        EXPECT_GE(s.last - s.first + 1, 60);
        begin = s.last + 1;
    }
    EXPECT_EQ(begin, 5000);
}

TEST(AnalyseTrace, EveryBreakpointIsTheBestSplitBetweenItsNeighbours)
{
    const std::vector<double> x = staircase(3000, stepsEvery(3000, 30, 12), 2.5, 1.0, 13);
    const Result r = analyse(x);
    auto spread = [&](std::int64_t a, std::int64_t b) {
        double m = 0;
        for (std::int64_t j = a; j < b; ++j) m += x[j];
        m /= static_cast<double>(b - a);
        double c = 0;
        for (std::int64_t j = a; j < b; ++j) c += (x[j] - m) * (x[j] - m);
        return c;
    };
    for (std::size_t k = 0; k < r.positions.size(); ++k) {
        const std::int64_t a = k == 0 ? 0 : r.positions[k - 1];
        const std::int64_t c = k + 1 < r.positions.size() ? r.positions[k + 1] : 3000;
        const double here = spread(a, r.positions[k]) + spread(r.positions[k], c);
        for (std::int64_t p = a + 1; p < c; ++p)
            ASSERT_GE(spread(a, p) + spread(p, c), here - 1e-9 * here) << k << " " << p;
    }
    // Levels are the segment means, reported and written.
    for (const Segment& s : r.report.segments) {
        double sum = 0;
        for (std::int32_t j = s.first; j <= s.last; ++j) sum += x[j];
        EXPECT_NEAR(s.level, sum / (s.last - s.first + 1), 1e-9);
        EXPECT_EQ(r.levels[s.first], s.level);
        EXPECT_EQ(r.levels[s.last], s.level);
    }
}

TEST(AnalyseTrace, TinyAndConstantTraces)
{
    for (const std::vector<double>& x : std::vector<std::vector<double>>{
             {}, {5.0}, {1.0, 2.0}, {1.0, 2.0, 3.0}, std::vector<double>(50, 3.25)}) {
        const Result r = analyse(x);
        EXPECT_EQ(r.status, ENGINE_OK);
        EXPECT_TRUE(r.positions.empty()) << x.size();
        for (std::size_t j = 0; j < x.size(); ++j)
            EXPECT_EQ(r.levels[j], x.size() == 50 ? 3.25 : r.report.segments[0].level);
    }
}

TEST(CheckStepSettings, NamesTheFirstBadSetting)
{
    const std::int32_t zero = 0;
    const std::int32_t one = 1;
    struct Case {
        StepSettings settings;
        bool weighted;
        EngineStatus expected;
    };
    std::vector<Case> cases;
    auto add = [&](auto change, bool weighted, EngineStatus expected) {
        StepSettings s;
        change(s);
        cases.push_back({s, weighted, expected});
    };
    add([](StepSettings&) {}, false, ENGINE_OK);
    add([&](StepSettings& s) { s.windows = &zero; s.windowCount = 1; }, false, ENGINE_WINDOWS);
    add([&](StepSettings& s) { s.windows = &one; s.windowCount = 1; }, true, ENGINE_WINDOWS);
    add([&](StepSettings& s) { s.windows = &one; s.windowCount = 1; }, false, ENGINE_OK);
    add([](StepSettings& s) { s.penalty = -1; }, false, ENGINE_PENALTY);
    add([](StepSettings& s) { s.penalty = NaN; }, false, ENGINE_PENALTY);
    add([](StepSettings& s) { s.noise = std::numeric_limits<double>::infinity(); }, false, ENGINE_NOISE);
    add([](StepSettings& s) { s.maxSteps = -2; }, false, ENGINE_MAX_STEPS);
    add([](StepSettings& s) { s.minSegment = 0; }, false, ENGINE_MIN_SEGMENT);
    add([](StepSettings& s) { s.outliers = 2; }, false, ENGINE_OUTLIERS);
    add([](StepSettings& s) { s.missing = -1; }, false, ENGINE_MISSING_MODE);
    for (const Case& c : cases) EXPECT_EQ(checkStepSettings(c.settings, 10, c.weighted), c.expected);
    const double weights[] = {1.0, 0.0, -1.0};
    EXPECT_EQ(checkWeights(weights, 2), ENGINE_OK);
    EXPECT_EQ(checkWeights(weights, 3), ENGINE_WEIGHTS);
    for (int s = 1; s < ENGINE_STATUS_END; ++s) {
        EXPECT_STRNE(engineStatusName(static_cast<EngineStatus>(s)), "unknown");
        EXPECT_GT(std::strlen(engineStatusMessage(static_cast<EngineStatus>(s))), 10u);
    }
}

// Every signal analysed alone with the default settings: its levels into
// alone[k] and its report into reports[k] (both sized as signals).
void analyseEachAlone(const std::vector<std::vector<double>>& signals, std::vector<std::vector<double>>& alone,
                      std::vector<TraceReport>& reports)
{
    for (std::size_t k = 0; k < signals.size(); ++k) {
        alone[k].assign(signals[k].size(), 0.0);
        ASSERT_EQ(analyseTrace(signals[k].data(), nullptr, static_cast<std::int32_t>(signals[k].size()), {},
                               alone[k].data(), reports[k]),
                  ENGINE_OK);
    }
}

TEST(AnalyseTraces, EachTraceAsAloneWhateverTheThreads)
{
    // Mixed lengths, an empty trace, gaps; one of them fails when missing
    // samples are errors. The last few share a length, so they share lanes,
    // and carry dense small steps, where the second stage's candidates count.
    std::vector<std::vector<double>> signals;
    for (unsigned k = 0; k < 23; ++k) {
        const std::int64_t count = k == 5 ? 0 : 50 + 397 * k;
        signals.push_back(staircase(count, stepsEvery(count, 40, k), 3.0, 1.0, 100 + k));
    }
    for (unsigned k = 0; k < 4; ++k) {
        signals.push_back(staircase(3000, stepsEvery(3000, 12, 50 + k), 1.5, 1.0, 200 + k));
    }
    signals[9][17] = NaN;
    signals[14][3] = NaN;
    std::vector<std::vector<double>> alone(signals.size());
    std::vector<TraceReport> reports(signals.size());
    ASSERT_NO_FATAL_FAILURE(analyseEachAlone(signals, alone, reports));
    for (const unsigned threads : {1u, 2u, 8u}) {
        std::vector<std::vector<double>> levels(signals.size());
        std::vector<TraceInput> inputs;
        for (std::size_t k = 0; k < signals.size(); ++k) {
            levels[k].assign(signals[k].size(), 0.0);
            inputs.push_back({signals[k].data(), nullptr, static_cast<std::int32_t>(signals[k].size()),
                              levels[k].data()});
        }
        std::vector<TraceReport> got;
        std::size_t failed = 99;
        ASSERT_EQ(analyseTraces(inputs.data(), inputs.size(), {}, threads, got, failed), ENGINE_OK);
        for (std::size_t k = 0; k < signals.size(); ++k) {
            // (memcmp takes no null pointer, which an empty trace's data is.)
            ASSERT_TRUE(levels[k].empty() ||
                        std::memcmp(levels[k].data(), alone[k].data(), sizeof(double) * levels[k].size()) == 0);
            ASSERT_EQ(got[k].steps.size(), reports[k].steps.size());
            for (std::size_t s = 0; s < got[k].steps.size(); ++s) {
                EXPECT_EQ(got[k].steps[s].position, reports[k].steps[s].position);
                EXPECT_EQ(got[k].steps[s].size, reports[k].steps[s].size);
                EXPECT_EQ(got[k].steps[s].significance, reports[k].steps[s].significance);
            }
            EXPECT_EQ(got[k].noise, reports[k].noise);
        }
        StepSettings strict;
        strict.missing = MISSING_ERROR;
        EXPECT_EQ(analyseTraces(inputs.data(), inputs.size(), strict, threads, got, failed), ENGINE_MISSING);
        EXPECT_EQ(failed, 9u);
    }
}

TEST(AnalyseTraces, OneLongTraceTheSameOnEveryThreadCount)
{
    // Long enough for windows of more groups of lanes than one, so that the
    // threads share them; with a gap, so that the weighted form runs too.
    for (const bool gap : {false, true}) {
        const std::int64_t count = 70001;
        std::vector<double> x = staircase(count, stepsEvery(count, 300, 7), 2.0, 1.0, 8);
        if (gap) {
            x[1234] = NaN;
        }
        std::vector<double> alone(x.size());
        TraceReport report;
        ASSERT_EQ(analyseTrace(x.data(), nullptr, static_cast<std::int32_t>(count), {}, alone.data(), report),
                  ENGINE_OK);
        ASSERT_GT(report.windows.size(), 9u);
        ASSERT_GT(report.steps.size(), 100u);
        for (const unsigned threads : {1u, 2u, 5u, 0u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, gap " + std::to_string(gap));
            std::vector<double> levels(x.size());
            const TraceInput input{x.data(), nullptr, static_cast<std::int32_t>(count), levels.data()};
            std::vector<TraceReport> got;
            std::size_t failed = 99;
            ASSERT_EQ(analyseTraces(&input, 1, {}, threads, got, failed), ENGINE_OK);
            EXPECT_EQ(std::memcmp(levels.data(), alone.data(), sizeof(double) * levels.size()), 0);
            ASSERT_EQ(got[0].steps.size(), report.steps.size());
            for (std::size_t s = 0; s < report.steps.size(); ++s) {
                EXPECT_EQ(got[0].steps[s].position, report.steps[s].position);
                EXPECT_EQ(got[0].steps[s].significance, report.steps[s].significance);
            }
        }
    }
}

// Where a fit of dense steps misses many, the noise comes from all pairs
// as 2 V_1 - V_2, which no breakpoint moves: the segmentation and the report
// take that value itself, not the one of an earlier round within 1 % of it.
// 1.5-sigma steps up or down at random every 10 to 20 samples.
TEST(AnalyseTrace, DenseStepsTakeTheNoiseOfAllPairsAsItIs)
{
    const std::int64_t n = 10000;
    int taken = 0;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::vector<double> x = staircase(n, {}, 0.0, 1.0, seed + 100);
        const std::vector<std::int64_t> steps = stepsEvery(n, 10, seed);
        std::mt19937_64 random(seed);
        double level = 0.0;
        std::size_t next = 0;
        for (std::int64_t j = 0; j < n; ++j) {
            if (next < steps.size() && steps[next] == j) {
                level = level + ((random() & 1) != 0 ? 1.5 : -1.5);
                next = next + 1;
            }
            x[j] = x[j] + level;
        }
        double first = 0.0;
        double second = 0.0;
        for (std::int64_t j = 0; j + 1 < n; ++j) {
            first = first + (x[j + 1] - x[j]) * (x[j + 1] - x[j]);
        }
        for (std::int64_t j = 0; j + 2 < n; ++j) {
            second = second + (x[j + 2] - x[j]) * (x[j + 2] - x[j]);
        }
        const double extrapolated = std::sqrt(2.0 * first / (2.0 * (n - 1)) - second / (2.0 * (n - 2)));
        const Result r = analyse(x);
        ASSERT_EQ(r.status, ENGINE_OK);
        // Now and then the third lag reads the excess of a trace of 10^4
        // samples as a little correlation, and the noise is that of the fit.
        if (r.report.correlation == 1.0) {
            EXPECT_NEAR(r.report.noise, extrapolated, 1e-9 * extrapolated) << "seed " << seed;
            taken = taken + 1;
        }
    }
    EXPECT_GE(taken, 3);
}

// Two-level (telegraph) traces, steps every 10 to 20 samples: before any
// fit the differences count a step in one pair of fifteen and read as noise
// 10-40 % higher and correlated, so that no window's candidate reached the
// threshold; and at 2 sigma not even the true noise would have let the
// default penalty take one of those steps. Such a trace came back as one
// segment (at 2 sigma these, at 4 sigma some draws of 10^5 samples). The
// three lags within that fit show the steps for what they are: the third
// adds as much as the second, which correlated noise does not.
TEST(AnalyseTrace, DenseTelegraphStepsThatNoCandidateReached)
{
    const std::int64_t n = 20000;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::vector<std::int64_t> steps = stepsEvery(n, 10, seed);
        for (const double size : {4.0, 2.0}) {
            const Result r = analyse(staircase(n, steps, size, 1.0, seed + 50));
            ASSERT_EQ(r.status, ENGINE_OK);
            std::size_t found = 0;
            for (const std::int64_t s : steps) {
                const auto near = std::lower_bound(r.positions.begin(), r.positions.end(), s - 2);
                found = found + (near != r.positions.end() && *near <= s + 2 ? 1 : 0);
            }
            EXPECT_GE(static_cast<double>(found), (size > 3.0 ? 0.95 : 0.85) * static_cast<double>(steps.size()))
                << "size " << size << " seed " << seed;
            EXPECT_LE(r.positions.size(), steps.size() * 11 / 10) << "size " << size << " seed " << seed;
            EXPECT_NEAR(r.report.noise, 1.0, 0.05) << "size " << size << " seed " << seed;
        }
    }
}

// A given noise fixes sigma, not the correlation: that is still the fit's.
// Before any fit the differences count the steps of a dense staircase as a
// correlation (a long-run factor of 1.3 here); the fit's segments show
// white noise. AR(1) noise of 0.5 under sparse steps keeps the factor the
// estimate finds.
TEST(AnalyseTrace, GivenNoiseTakesTheCorrelationFromTheFit)
{
    const std::int64_t n = 10000;
    struct Case {
        const char* name;
        std::int64_t dwell;
        double size;
        double rho;
    };
    for (const Case c : {Case{"3 sigma every 10-20", 10, 3.0, 0.0}, Case{"AR(1) 0.5, 4 sigma every 100-200", 100, 4.0, 0.5}}) {
        SCOPED_TRACE(c.name);
        std::vector<double> x = staircase(n, stepsEvery(n, c.dwell, 31), c.size, c.rho > 0.0 ? 0.0 : 1.0, 32);
        if (c.rho > 0.0) {
            addAr1Noise(x, c.rho, 33);
        }
        const Result estimated = analyse(x);
        StepSettings known;
        known.noise = 1.0;
        const Result given = analyse(x, known);
        ASSERT_EQ(given.status, ENGINE_OK);
        EXPECT_EQ(given.report.noise, 1.0);
        const double longRun = (1.0 + c.rho) / (1.0 - c.rho);
        EXPECT_NEAR(given.report.correlation, longRun, 0.15 * longRun);
        EXPECT_NEAR(given.report.correlation, estimated.report.correlation, 0.03 * longRun);
    }
}

// Levels made one trace at a time on the calling thread while the others
// analyse (as a host makes its arrays), slowly enough that threads wait for
// them: the results of the traces alone, for any thread count. A source that
// gives up stops the call with no trace begun that has no levels (their
// room is null: one begun would write through it).
TEST(AnalyseTraces, LevelsMadeWhileTheTracesAreAnalysed)
{
    std::vector<std::vector<double>> signals;
    for (unsigned k = 0; k < 40; ++k) {
        const std::int64_t count = 30 + 61 * k;
        signals.push_back(staircase(count, stepsEvery(count, 50, 300 + k), 3.0, 1.0, 400 + k));
    }
    std::vector<std::vector<double>> alone(signals.size());
    std::vector<TraceReport> reports(signals.size());
    ASSERT_NO_FATAL_FAILURE(analyseEachAlone(signals, alone, reports));
    struct Source {
        std::vector<std::vector<double>>* levels;
        std::vector<TraceInput>* inputs;
        std::size_t giveUpAt;
        std::thread::id thread;
        bool otherThread = false;
        static bool make(void* context, std::atomic<std::size_t>& made)
        {
            Source& s = *static_cast<Source*>(context);
            s.otherThread = std::this_thread::get_id() != s.thread;
            for (std::size_t k = 0; k < s.inputs->size(); ++k) {
                if (k == s.giveUpAt)
                    return false;
                (*s.levels)[k].assign((*s.inputs)[k].count, 0.0);
                (*s.inputs)[k].levels = (*s.levels)[k].data();
                if (k % 8 == 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                made.store(k + 1, std::memory_order_release);
            }
            return true;
        }
    };
    for (const std::size_t giveUpAt : {signals.size(), std::size_t{20}}) {
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, giving up at " + std::to_string(giveUpAt));
            std::vector<std::vector<double>> levels(signals.size());
            std::vector<TraceInput> inputs;
            for (const std::vector<double>& x : signals)
                inputs.push_back({x.data(), nullptr, static_cast<std::int32_t>(x.size()), nullptr});
            Source s{&levels, &inputs, giveUpAt, std::this_thread::get_id()};
            const LevelSource source{&Source::make, &s};
            std::vector<TraceReport> got;
            std::size_t failed = 99;
            const EngineStatus status = analyseTraces(inputs.data(), inputs.size(), {}, threads, got, failed, &source);
            EXPECT_FALSE(s.otherThread);
            if (giveUpAt < signals.size()) {
                EXPECT_EQ(status, ENGINE_NO_MEMORY);
                EXPECT_EQ(failed, 0u);
                continue;
            }
            ASSERT_EQ(status, ENGINE_OK);
            for (std::size_t k = 0; k < signals.size(); ++k) {
                ASSERT_EQ(std::memcmp(levels[k].data(), alone[k].data(), sizeof(double) * levels[k].size()), 0);
                ASSERT_EQ(got[k].steps.size(), reports[k].steps.size());
                for (std::size_t j = 0; j < got[k].steps.size(); ++j)
                    EXPECT_EQ(got[k].steps[j].position, reports[k].steps[j].position);
                EXPECT_EQ(got[k].noise, reports[k].noise);
            }
        }
    }
}

TEST(AnalyseTrace, StepsOnADriftAreTheStepsAlone)
{
    // Steps that climb one way on a drift that climbs too: a fit of levels
    // alone would follow the line with steps of its own on every tread; the
    // fit of levels and one common slope takes the line out and leaves the
    // steps alone. Treads much shorter than the stretch of samples whose
    // means and cross products are formed while it is in cache (many in one
    // stretch; without weights and with them) and longer (a stretch of one
    // tread). A slope from another tread's means than its own leaves steps
    // of its own.
    const struct {
        std::int64_t count;
        std::int64_t dwell;
        bool weighted;
    } cases[] = {{60000, 1500, false}, {60000, 1500, true}, {70000, 18000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwell) + (c.weighted ? ", weighted" : ""));
        const std::vector<std::int64_t> steps = stepsEvery(c.count, c.dwell, 5);
        const std::vector<double> noise = staircase(c.count, {}, 0.0, 1.0, 6);
        const double slope = 3.0 / static_cast<double>(c.dwell);
        std::vector<double> x(noise.size());
        // Weighted: weights of 1, 2 and 4, the inverse variances of the
        // noise they scale, and some of 0.
        std::vector<double> weights(c.weighted ? noise.size() : 0);
        std::size_t next = 0;
        for (std::int64_t j = 0; j < c.count; ++j) {
            next = next < steps.size() && steps[next] == j ? next + 1 : next;
            const double w = j % 9 == 4 ? 0.0 : static_cast<double>(1 << (j % 3));
            const double scale = c.weighted ? 1.0 / std::sqrt(std::max(w, 1.0)) : 1.0;
            x[j] = 6.0 * static_cast<double>(next) + slope * static_cast<double>(j) + scale * noise[j];
            if (c.weighted) weights[j] = w;
        }
        const Result r = analyse(x, {}, weights);
        ASSERT_EQ(r.status, ENGINE_OK);
        EXPECT_EQ(r.positions.size(), steps.size());
        if (r.positions.size() != steps.size()) continue;
        for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_NEAR(r.positions[k], steps[k], 3) << k;
    }
}

namespace {

// A staircase of steps of +-4 at random every dwell to 2 dwell samples, on a
// drift of 3 over the trace, with white noise of deviation 1 (or 1/sqrt(w)
// where the weights match it), and weights of a given shape.
enum class WeightShape { Uniform, Alternating, Runs, Wide, Matched };

struct WeightedDrift {
    std::vector<double> signal;
    std::vector<double> weights;
    std::vector<std::int64_t> steps;
};

WeightedDrift weightedDrift(std::int64_t count, std::int64_t dwell, WeightShape shape, unsigned seed)
{
    WeightedDrift t;
    t.steps = stepsEvery(count, dwell, seed);
    std::mt19937_64 random(seed + 1000);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal;
    t.signal.resize(static_cast<std::size_t>(count));
    t.weights.resize(static_cast<std::size_t>(count));
    double level = 0.0;
    double runWeight = 1.0;
    std::size_t next = 0;
    for (std::int64_t j = 0; j < count; ++j) {
        if (next < t.steps.size() && t.steps[next] == j) {
            level = level + (uniform(random) < 0.5 ? 4.0 : -4.0);
            next = next + 1;
        }
        if (j % 200 == 0) runWeight = 0.25 + 3.75 * uniform(random);
        const double w = shape == WeightShape::Alternating ? (j % 2 == 0 ? 1.0 : 4.0)
                         : shape == WeightShape::Runs  ? runWeight
                         : shape == WeightShape::Wide  ? std::pow(10.0, 4.0 * uniform(random) - 2.0)
                                                       : 0.25 + 3.75 * uniform(random);
        const double deviation = shape == WeightShape::Matched ? 1.0 / std::sqrt(w) : 1.0;
        t.weights[j] = w;
        t.signal[j] = level + 3.0 * static_cast<double>(j) / static_cast<double>(count) + deviation * normal(random);
    }
    return t;
}

// Steps found within `tolerance` of a true one, each true step matched once.
std::size_t matchedSteps(const std::vector<std::int32_t>& found, const std::vector<std::int64_t>& truth,
                         std::int64_t tolerance)
{
    std::size_t matched = 0;
    std::size_t k = 0;
    for (const std::int64_t step : truth) {
        while (k < found.size() && found[k] < step - tolerance) ++k;
        if (k < found.size() && found[k] <= step + tolerance) {
            matched = matched + 1;
            k = k + 1;
        }
    }
    return matched;
}

}  // namespace

TEST(AnalyseTrace, WeightsOffFromTheNoiseGiveNoFalseSteps)
{
    // Weights whose shape is off from the inverse variances of the noise
    // (white noise under weights from 1/4 to 4, sample by sample, in runs of
    // 200, or alternating 1 and 4; from 1/100 to 100, log-uniform) must give
    // the noise the weighted means see, sum w (w s^2) / sum w, neither lower
    // (too low a penalty: on a drift, which makes small steps cheap, many
    // false steps) nor taken for correlated noise (alternating weights pair
    // differently at lags 1 and 2). Weights that match the noise, as a
    // control. The noise reported is that of a sample of the mean weight.
    const struct {
        WeightShape shape;
        const char* name;
    } shapes[] = {{WeightShape::Uniform, "uniform"},
                  {WeightShape::Alternating, "alternating"},
                  {WeightShape::Runs, "runs"},
                  {WeightShape::Wide, "from 1/100 to 100"},
                  {WeightShape::Matched, "matched"}};
    for (const auto& s : shapes) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const WeightedDrift t = weightedDrift(30000, 750, s.shape, seed);
            const Result r = analyse(t.signal, {}, t.weights);
            ASSERT_EQ(r.status, ENGINE_OK);
            const std::size_t matched = matchedSteps(r.positions, t.steps, 10);
            EXPECT_GE(matched + 1, t.steps.size()) << "missed";
            EXPECT_LE(r.positions.size(), matched + 1) << "false";
            double weight = 0.0;
            double seen = 0.0;
            for (const double w : t.weights) {
                weight = weight + w;
                seen = seen + w * (s.shape == WeightShape::Matched ? 1.0 : w);
            }
            const double mean = weight / static_cast<double>(t.weights.size());
            // Over four decades of weights the samples of the largest
            // weights throw a few lone outliers (about 0.7 %), which count
            // at the bound: the noise comes out a few per cent low.
            const double within = s.shape == WeightShape::Wide ? 0.08 : 0.03;
            EXPECT_NEAR(r.report.noise, std::sqrt(seen / weight / mean), within * std::sqrt(seen / weight / mean));
            EXPECT_LT(r.report.correlation, 1.1) << r.report.outliers.size() << " outliers";
        }
    }
}

TEST(AnalyseTrace, WeightsOffByAConstantFactorKeepTheBreakpoints)
{
    // Only the weights' ratios matter: weights off from the noise in shape,
    // times any factor, give the same breakpoints (and the noise scaled by
    // the factor's square root, since the noise reported is that of a sample
    // of the mean weight: the same).
    const WeightedDrift t = weightedDrift(30000, 800, WeightShape::Uniform, 7);
    const Result reference = analyse(t.signal, {}, t.weights);
    ASSERT_GE(reference.positions.size(), t.steps.size() - 1);
    for (const double factor : {3.0, 1e-5, 0x1p-20, 7e40}) {
        std::vector<double> weights = t.weights;
        for (double& w : weights) w = w * factor;
        const Result r = analyse(t.signal, {}, weights);
        EXPECT_EQ(r.positions, reference.positions) << factor;
        EXPECT_NEAR(r.report.noise, reference.report.noise, 1e-9 * reference.report.noise) << factor;
    }
}

TEST(AnalyseTrace, StepsBothWaysOnADriftWithLongTreads)
{
    // Steps up and down on a drift whose treads are long enough to show it
    // in their slope (a staircase alone leaves them sloping): the steps do
    // not climb with the drift, yet levels and one common slope are the
    // fit, and its steps are the real ones, none on the treads.
    const struct {
        std::int64_t count;
        std::int64_t dwell;
        double drift;  // over the whole trace, in noise deviations
        bool weighted;
    } cases[] = {{200000, 5000, 3.0, false}, {200000, 5000, 1.0, false}, {200000, 5000, -6.0, false},
                 {200000, 2500, 3.0, false}, {200000, 5000, 3.0, true}};
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("dwell " + std::to_string(c.dwell) + " drift " + std::to_string(c.drift) +
                         (c.weighted ? ", weighted" : "") + " seed " + std::to_string(seed));
            const std::vector<std::int64_t> steps = stepsEvery(c.count, c.dwell, seed);
            std::vector<double> x = staircase(c.count, steps, 4.0, 1.0, seed + 10);
            std::vector<double> weights(c.weighted ? x.size() : 0);
            for (std::int64_t j = 0; j < c.count; ++j) {
                x[j] += c.drift * static_cast<double>(j) / static_cast<double>(c.count - 1);
                if (c.weighted) weights[j] = j % 7 == 3 ? 0.0 : 1.0;
            }
            const Result r = analyse(x, {}, weights);
            ASSERT_EQ(r.status, ENGINE_OK);
            EXPECT_EQ(r.positions.size(), steps.size());
            if (r.positions.size() != steps.size()) continue;
            for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_NEAR(r.positions[k], steps[k], 10) << k;
        }
    }
}

TEST(AnalyseTrace, LoneOutliersAreJudgedInTheirOwnStandardErrors)
{
    // Weights that are the inverse variances of the noise, in runs of 200
    // samples from 1/100 to 100 (log-uniform), and one spike of 20 of its
    // own standard deviations in the middle of every run: the spikes are
    // lone outliers, whatever the run's weight, and few samples besides. Judged
    // on differences of z alone, a noisy run's samples pass for outliers by
    // the hundred and a precise run's spike can pass for noise.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::int64_t count = 30000;
        const std::vector<std::int64_t> steps = stepsEvery(count, 750, seed);
        std::mt19937_64 random(seed + 2000);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::normal_distribution<double> normal;
        std::vector<double> x(static_cast<std::size_t>(count));
        std::vector<double> w(static_cast<std::size_t>(count));
        std::vector<std::int32_t> spikes;
        double level = 0.0;
        double runWeight = 1.0;
        std::size_t next = 0;
        for (std::int64_t j = 0; j < count; ++j) {
            if (next < steps.size() && steps[next] == j) {
                level = level + (uniform(random) < 0.5 ? 4.0 : -4.0);
                next = next + 1;
            }
            if (j % 200 == 0) runWeight = std::pow(10.0, 4.0 * uniform(random) - 2.0);
            const double sd = 1.0 / std::sqrt(runWeight);
            w[j] = runWeight;
            x[j] = level + sd * normal(random);
            const bool nearStep = std::any_of(steps.begin(), steps.end(),
                                              [&](std::int64_t s) { return s >= j - 3 && s <= j + 4; });
            if (j % 200 == 100 && !nearStep) {
                x[j] = x[j] + 20.0 * sd;
                spikes.push_back(static_cast<std::int32_t>(j));
            }
        }
        const Result r = analyse(x, {}, w);
        ASSERT_EQ(r.status, ENGINE_OK);
        std::vector<std::int32_t> missed;
        std::set_difference(spikes.begin(), spikes.end(), r.report.outliers.begin(), r.report.outliers.end(),
                            std::back_inserter(missed));
        EXPECT_TRUE(missed.empty()) << missed.size() << " of " << spikes.size() << " spikes not outliers";
        EXPECT_LE(r.report.outliers.size(), spikes.size() + 3) << "outliers beyond the spikes";
        const std::size_t matched = matchedSteps(r.positions, steps, 10);
        EXPECT_GE(matched + 1, steps.size()) << "missed";
        EXPECT_LE(r.positions.size(), matched + 1) << "false";
    }
}
