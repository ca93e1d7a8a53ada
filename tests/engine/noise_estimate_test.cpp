// The trimmed mean square of neighbouring differences against a reference
// written here: every square listed in trace order, a full sort for the k-th
// smallest, and the sum in the order the definition fixes (the square of the
// pair from sample j into running sum j mod 4, the four as (s0 + s1) +
// (s2 + s3), then the pairs with lone outliers). Bit for bit, on traces that
// take the sampled bracket and those that miss it, on ties, weights with
// zeros, outliers, and with the segments of a fit; lag by lag and several
// lags in shared passes.
#include "noise_estimate.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct Reference {
    double meanSquare;
    bool fellBack;
};

Reference referenceMeanSquare(const PreparedTrace& t, const std::vector<std::int64_t>& breakpoints, std::int64_t lag,
                              Trimming trimming)
{
    const auto segment = [&](std::int64_t j) {
        return std::upper_bound(breakpoints.begin(), breakpoints.end(), j) - breakpoints.begin();
    };
    std::vector<std::pair<std::int64_t, double>> pairs;  // first sample, square
    for (std::int64_t j = 0; j + lag < t.count; ++j) {
        const double a = t.weight(j);
        const double b = t.weight(j + lag);
        if (a > 0.0 && b > 0.0 && segment(j) == segment(j + lag)) {
            const double d = t.z[j + lag] - t.z[j];
            pairs.emplace_back(j, d * d / (1.0 / a + 1.0 / b));
        }
    }
    // The outliers of these tests lie apart, each between samples of the fit.
    std::vector<double> outliers;
    for (std::size_t m = 0; m < t.outliers.size(); ++m) {
        const std::int64_t j = t.outliers[m];
        for (const std::int64_t p : {j - lag, j + lag}) {
            if (p >= 0 && p < t.count && segment(p) == segment(j) && t.weight(p) > 0.0) {
                const double d = t.z[p] - t.z[j];
                outliers.push_back(std::min(d * d / (1.0 / t.outlierWeights[m] + 1.0 / t.weight(p)),
                                            t.outlierBound * t.outlierBound / 2.0));
            }
        }
    }
    const std::size_t count = pairs.size() + outliers.size();
    if (count == 0) {
        return {0.0, false};
    }
    std::vector<double> sorted;
    for (const auto& p : pairs) sorted.push_back(p.second);
    sorted.insert(sorted.end(), outliers.begin(), outliers.end());
    std::sort(sorted.begin(), sorted.end());
    const bool trims = trimming.kept < 1.0;
    const std::size_t kept =
        trims ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(trimming.kept * static_cast<double>(count))))
              : count;
    const double bound = trims ? sorted[kept - 1] : INFINITY;  // sum those below
    const auto orderedSum = [&](double below, std::size_t& included) {
        double lane[4] = {0, 0, 0, 0};
        included = 0;
        for (const auto& p : pairs) {
            if (p.second < below) {
                lane[p.first % 4] += p.second;
                ++included;
            }
        }
        double sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
        for (const double o : outliers) {
            if (o < below) {
                sum += o;
                ++included;
            }
        }
        return sum;
    };
    std::size_t below = 0;
    double sum = orderedSum(bound, below);
    if (!trims) {
        return {sum / (static_cast<double>(count) * trimming.moment), false};
    }
    sum += static_cast<double>(kept - below) * bound;
    const double trimmed = sum / (static_cast<double>(kept) * trimming.moment);
    if (trimmed > 0.0) {
        return {trimmed, false};
    }
    return {orderedSum(INFINITY, below) / static_cast<double>(count), true};
}

enum class Kind { Noise, Quantised, MostlyEqual, Spikes };

struct Scenario {
    const char* name;
    std::int64_t count;
    Kind kind;
    bool weighted;     // random weights, a tenth of them 0
    int outliers;      // lone outliers left out of the fit
    bool segments;     // also within the segments of a fit
};

// The fit of a staircase that found one of every three of its steps.
std::vector<std::int64_t> oneInThree(const std::vector<std::int64_t>& steps)
{
    std::vector<std::int64_t> found;
    for (std::size_t k = 0; k < steps.size(); k += 3) {
        found.push_back(steps[k]);
    }
    return found;
}

TEST(NoiseEstimate, TrimmedMeanSquareAsTheSortedReference)
{
    const Scenario scenarios[] = {
        {"short noise", 300, Kind::Noise, false, 0, true},
        {"long noise (sampled bracket)", 60000, Kind::Noise, false, 0, true},
        {"long, weighted with zeros", 60000, Kind::Noise, true, 0, true},
        {"long, outliers", 60000, Kind::Noise, false, 40, true},
        {"weighted with outliers", 50000, Kind::Noise, true, 30, true},
        {"quantised: ties at the k-th", 60000, Kind::Quantised, false, 0, true},
        {"mostly equal neighbours: falls back", 60000, Kind::MostlyEqual, false, 0, false},
        {"short, mostly equal", 500, Kind::MostlyEqual, true, 0, false},
        // 40960 pairs, sampled every tenth: the sample sees only the spikes.
        {"spikes where the sample looks", 40961, Kind::Spikes, false, 0, false},
        {"two samples", 2, Kind::Noise, false, 0, false},
        {"one sample", 1, Kind::Noise, false, 0, false},
    };
    for (const Scenario& s : scenarios) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const std::vector<std::int64_t> steps = stepsEvery(s.count, 50, seed);
            std::vector<double> z = staircase(s.count, steps, 3.0, 1.0, seed);
            std::mt19937_64 random(seed + 7);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            for (std::int64_t j = 0; j < s.count; ++j) {
                double& v = z[static_cast<std::size_t>(j)];
                if (s.kind == Kind::Quantised) v = std::round(v * 2.0) / 2.0;
                if (s.kind == Kind::MostlyEqual) v = uniform(random) < 0.1 ? std::round(v) : 0.0;
                if (s.kind == Kind::Spikes) v = j % 10 == 0 ? 1000.0 + v : 0.01 * v;
            }
            PreparedTrace trace;
            trace.count = s.count;
            trace.z = z.data();
            if (s.weighted) {
                trace.weights.resize(z.size());
                for (std::size_t j = 0; j < z.size(); ++j) {
                    trace.weights[j] = uniform(random) < 0.1 ? 0.0 : 0.5 + uniform(random);
                    if (trace.weights[j] == 0.0) z[j] = 0.0;
                }
            }
            for (int m = 0; m < s.outliers; ++m) {
                const std::int64_t j = 3 + (m * (s.count - 6)) / s.outliers;
                if (trace.weight(j) > 0.0) {
                    z[static_cast<std::size_t>(j)] += m % 2 == 0 ? 40.0 : -25.0;
                    trace.excludeOutlier(j);
                }
            }
            trace.outlierBound = 6.0;
            std::vector<std::vector<std::int64_t>> fits{{}};
            if (s.segments) fits.push_back(steps);
            std::vector<double> scratch;
            for (const auto& breakpoints : fits) {
                for (const std::int64_t lag : {1, 2}) {
                    for (const Trimming trimming : {BEFORE_FIT, Trimming{1.0, 1.0}}) {
                        bool fellBack = true;
                        const double got = trimmedMeanSquare(trace, breakpoints, lag, trimming, scratch, fellBack);
                        const Reference want = referenceMeanSquare(trace, breakpoints, lag, trimming);
                        EXPECT_EQ(got, want.meanSquare) << "lag " << lag << ", kept " << trimming.kept
                                                         << ", segments " << breakpoints.size();
                        EXPECT_EQ(fellBack, want.fellBack);
                    }
                }
                // Three lags in shared passes, each as on its own, and the
                // plain mean squares those passes give beside them.
                for (const Trimming trimming : {BEFORE_FIT, Trimming{1.0, 1.0}}) {
                    const std::int64_t lags[] = {1, 2, 3};
                    double got[3];
                    bool fellBack[3];
                    double plain[3];
                    trimmedMeanSquares(trace, breakpoints, lags, 3, trimming, scratch, got, fellBack, plain);
                    for (int l = 0; l < 3; ++l) {
                        SCOPED_TRACE("side by side, lag " + std::to_string(lags[l]) + ", kept " +
                                     std::to_string(trimming.kept) + ", segments " +
                                     std::to_string(breakpoints.size()));
                        const Reference want = referenceMeanSquare(trace, breakpoints, lags[l], trimming);
                        EXPECT_EQ(got[l], want.meanSquare);
                        EXPECT_EQ(fellBack[l], want.fellBack);
                        EXPECT_EQ(plain[l], referenceMeanSquare(trace, breakpoints, lags[l], Trimming{1.0, 1.0}).meanSquare);
                    }
                }
            }
        }
    }
}

// Steps the fit misses raise V_1 by their share s and V_2 by 2 s; where the
// trace is known to have steps and the fit's differences show that excess,
// sigma comes from all pairs as 2 V_1 - V_2. A fit that misses two of every
// three small steps (s about 4 % of the variance, within the allowance)
// leaves sigma about 2 % high within the fit; the extrapolation is right,
// with no correlation. Where the fit has every step, or the noise is
// correlated, there is no such excess and the estimate stays.
TEST(NoiseEstimate, MissedStepsLeaveTheNoiseOfAllPairs)
{
    const std::int64_t count = 200000;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<std::int64_t> steps = stepsEvery(count, 12, seed);
        std::vector<double> z = staircase(count, steps, 1.5, 1.0, seed);
        PreparedTrace trace;
        trace.count = count;
        trace.z = z.data();
        const std::vector<std::int64_t> found = oneInThree(steps);
        std::vector<double> scratch;
        const NoiseEstimate raised = differenceNoise(trace, found, scratch);
        const NoiseEstimate corrected = differenceNoise(trace, found, scratch, false, true);
        EXPECT_GT(raised.sigma, 1.01);
        EXPECT_NEAR(corrected.sigma, 1.0, 0.007);
        EXPECT_EQ(corrected.correlation, 0.0);
        // Every step in the fit: nothing to take out.
        for (const bool setAside : {false, true}) {
            const NoiseEstimate plain = differenceNoise(trace, steps, scratch, setAside);
            const NoiseEstimate same = differenceNoise(trace, steps, scratch, setAside, true);
            EXPECT_EQ(same.sigma, plain.sigma);
            EXPECT_EQ(same.correlation, plain.correlation);
        }
        // AR(1) noise of rho 0.5 (a fit of one step where there is none)
        // stays correlated.
        std::vector<double> ar(static_cast<std::size_t>(count), 0.0);
        addAr1Noise(ar, 0.5, seed);
        trace.z = ar.data();
        const std::vector<std::int64_t> none{count / 2};
        const NoiseEstimate correlated = differenceNoise(trace, none, scratch, false, true);
        EXPECT_GT(correlated.correlation, 0.4);
        EXPECT_FALSE(correlated.extrapolated);
    }
}

// Missed steps can raise V_2 - V_1 beyond the correlation allowance, as
// correlated noise does; the third lag tells them apart (steps raise V_3 -
// V_2 as much as V_2 - V_1, AR(1) noise rho times as much). Dense steps of
// 2.5 sigma of which the fit has one in three look like a correlation of
// about 0.1: their sigma still comes from the extrapolation, with no
// correlation. AR(1) noise of 0.1 and 0.2 under the same staircase, the fit
// having every step, keeps its correlation.
TEST(NoiseEstimate, TheThirdLagTellsMissedStepsFromCorrelatedNoise)
{
    const std::int64_t count = 200000;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<std::int64_t> steps = stepsEvery(count, 12, seed);
        std::vector<double> z = staircase(count, steps, 2.5, 1.0, seed);
        PreparedTrace trace;
        trace.count = count;
        trace.z = z.data();
        const std::vector<std::int64_t> found = oneInThree(steps);
        std::vector<double> scratch;
        const NoiseEstimate within = differenceNoise(trace, found, scratch);
        ASSERT_GT(within.correlation, 0.03);  // beyond the allowance of 0.05
        const NoiseEstimate missed = differenceNoise(trace, found, scratch, false, true);
        EXPECT_TRUE(missed.extrapolated);
        EXPECT_NEAR(missed.sigma, 1.0, 0.01);
        EXPECT_EQ(missed.correlation, 0.0);

        for (const double rho : {0.1, 0.2}) {
            SCOPED_TRACE("rho " + std::to_string(rho));
            std::vector<double> x = staircase(count, steps, 2.5, 0.0, seed);
            addAr1Noise(x, rho, seed);
            trace.z = x.data();
            const NoiseEstimate plain = differenceNoise(trace, steps, scratch);
            const NoiseEstimate correlated = differenceNoise(trace, steps, scratch, false, true);
            EXPECT_FALSE(correlated.extrapolated);
            EXPECT_EQ(correlated.sigma, plain.sigma);
            EXPECT_NEAR(correlated.correlation, rho - 0.05, 0.02);
        }
    }
}

// Dense steps that no fit found (a two-level trace, 2-sigma steps every 10
// to 20 samples, with no fit or one stray breakpoint) give the noise of all
// pairs extrapolated to lag 0; step-free noise, white or AR(1), and a fast
// swing (whose lags add more and more) give none.
TEST(NoiseEstimate, DenseStepsShowInThreeLagsWhereNoFitFoundThem)
{
    const std::int64_t count = 100000;
    std::vector<double> scratch;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<std::int64_t> steps = stepsEvery(count, 10, seed);
        std::vector<double> x = staircase(count, steps, 2.0, 1.0, seed);
        PreparedTrace trace;
        trace.count = count;
        trace.z = x.data();
        for (const std::vector<std::int64_t>& fit : {std::vector<std::int64_t>{}, std::vector<std::int64_t>{count / 3}}) {
            const NoiseEstimate dense = denseStepsNoise(trace, fit, scratch);
            EXPECT_TRUE(dense.extrapolated);
            EXPECT_NEAR(dense.sigma, 1.0, 0.02);
            EXPECT_EQ(dense.correlation, 0.0);
        }

        std::vector<double> white = staircase(count, {}, 0.0, 1.0, seed);
        std::vector<double> swing(static_cast<std::size_t>(count));
        for (std::int64_t j = 0; j < count; ++j) {
            swing[j] = white[j] + 2.0 * std::sin(6.283185307179586 * static_cast<double>(j) / 30.0);
        }
        std::vector<std::vector<double>> free{white, swing};
        for (const double rho : {0.2, 0.5}) {
            std::vector<double> ar(static_cast<std::size_t>(count), 0.0);
            addAr1Noise(ar, rho, seed);
            free.push_back(ar);
        }
        for (std::size_t k = 0; k < free.size(); ++k) {
            trace.z = free[k].data();
            EXPECT_EQ(denseStepsNoise(trace, {}, scratch).sigma, 0.0) << "step-free trace " << k;
        }
    }
}

}  // namespace

// Weights off from the noise in shape: white noise under weights from 1/4 to
// 4 (sample by sample, or alternating 1 and 4), and AR(1) noise of rho 0.5
// under the former, give the noise the weighted means see,
// kappa = sum w (w s^2) / sum w, and their correlation (less the allowance,
// sigma^2 as the differences give it: kappa (1 - rho) / (1 - rho + 0.05));
// the same where the fit has every step and where it missed them all (the
// products do not see the levels). Weights that match the noise leave the
// estimate as it is.
TEST(NoiseEstimate, WeightsOffInShapeGiveTheNoiseTheWeightedMeansSee)
{
    enum class Shape { Uniform, Alternating, Correlated, Wide, Matched };
    const struct {
        Shape shape;
        const char* name;
    } cases[] = {{Shape::Uniform, "uniform"},
                 {Shape::Alternating, "alternating"},
                 {Shape::Correlated, "correlated"},
                 {Shape::Wide, "from 1/100 to 100"},
                 {Shape::Matched, "matched"}};
    const std::int64_t count = 100000;
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const std::vector<std::int64_t> steps = stepsEvery(count, 12, seed);
            std::vector<double> z = staircase(count, steps, 2.0, 0.0, seed);
            std::vector<double> noise(z.size(), 0.0);
            addAr1Noise(noise, c.shape == Shape::Correlated ? 0.5 : 0.0, seed);
            std::mt19937_64 random(seed);
            std::uniform_real_distribution<double> uniform(0.25, 4.0);
            PreparedTrace trace;
            trace.count = count;
            trace.weights.resize(z.size());
            double total = 0.0;
            for (std::size_t j = 0; j < z.size(); ++j) {
                trace.weights[j] = c.shape == Shape::Alternating ? (j % 2 == 0 ? 1.0 : 4.0)
                                   : c.shape == Shape::Wide      ? std::pow(10.0, (uniform(random) - 0.25) / 3.75 * 4.0 - 2.0)
                                                                 : uniform(random);
                total = total + trace.weights[j];
            }
            double weight = 0.0;
            double seen = 0.0;
            for (std::size_t j = 0; j < z.size(); ++j) {
                trace.weights[j] = trace.weights[j] / (total / static_cast<double>(count));
                const double w = trace.weights[j];
                const double deviation = c.shape == Shape::Matched ? 1.0 / std::sqrt(w) : 1.0;
                z[j] = z[j] + deviation * noise[j];
                weight = weight + w;
                seen = seen + w * w * deviation * deviation;
            }
            trace.z = z.data();
            const double kappa = seen / weight;
            std::vector<double> scratch;
            for (const std::vector<std::int64_t>& fit : {steps, std::vector<std::int64_t>{count / 2}}) {
                const NoiseEstimate differences = differenceNoise(trace, fit, scratch);
                const NoiseEstimate held = weightShapeNoise(trace, fit, differences);
                if (c.shape == Shape::Matched) {
                    EXPECT_EQ(held.sigma, differences.sigma);
                    EXPECT_EQ(held.correlation, differences.correlation);
                    continue;
                }
                const double rho = c.shape == Shape::Correlated ? 0.45 : 0.0;
                EXPECT_NEAR(held.correlation, rho, 0.03);
                const double expected = kappa * (c.shape == Shape::Correlated ? 0.5 / 0.55 : 1.0);
                // sigma^2 moves by about 4 times the error of rho at 0.5.
                const double tolerance = c.shape == Shape::Correlated ? 0.1 : 0.04;
                EXPECT_NEAR(held.sigma * held.sigma, expected, tolerance * expected) << fit.size() << " breakpoints";
            }
        }
    }
}
