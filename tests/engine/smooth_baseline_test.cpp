// The wander test's evidence on a trace without weights against the same
// trace with weights of 1, which takes the plain route (one pass per tread
// over weights, positions and z): bit for bit, on treads of many repeated
// lengths, of one to three samples, an odd number of them (one left over
// from the pairs summed side by side) and one longer than the lengths whose
// sums of powers are kept. A wander must show, flat treads must not.
// The search of a smooth baseline: refused before any segmentation where
// even the finest baselines leave the staircase's treads bending (a dense
// walk of steps the staircase missed), run where a swing is what bends them.
#include "smooth_baseline.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <random>

namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct WanderCase {
    const char* name;
    std::int64_t count;
    std::vector<std::int64_t> breakpoints;
    double swing;  // amplitude of a slow sine under the steps, in noise deviations
    bool wanders;
};

TEST(WanderEvidence, WithoutWeightsAsWithWeightsOfOne)
{
    std::vector<WanderCase> cases = {
        {"flat treads every 20-40 samples", 20000, stepsEvery(20000, 20, 1), 0.0, false},
        {"a swing under treads every 20-40", 20000, stepsEvery(20000, 20, 2), 3.0, true},
        {"treads of 1, 2 and 3 samples", 400, {}, 0.0, false},
        {"an odd number of treads, one of 70000 samples", 70030, {3, 8, 70008, 70020}, 0.0, false},
    };
    for (std::int64_t p = 1; p < 400; p = p + 1 + p % 3) {
        cases[2].breakpoints.push_back(p);
    }
    for (const WanderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> z = staircase(c.count, c.breakpoints, 4.0, 1.0, 7);
        for (std::int64_t j = 0; j < c.count; ++j) {
            z[j] = z[j] + c.swing * std::sin(6.283185307179586 * static_cast<double>(j) / 500.0);
        }
        PreparedTrace plain;
        plain.count = c.count;
        plain.z = z.data();
        PreparedTrace weighted = plain;
        weighted.weights.assign(static_cast<std::size_t>(c.count), 1.0);
        const double evidence = wanderEvidence(plain, c.breakpoints, 1.0);
        EXPECT_EQ(bitsOf(evidence), bitsOf(wanderEvidence(weighted, c.breakpoints, 1.0)));
        EXPECT_EQ(treadsWander(plain, c.breakpoints, 1.0), c.wanders) << evidence;
    }
}

TEST(FitSmoothBaseline, RefusedUnsegmentedWhereNoBaselineFlattensTheTreads)
{
    // The segmentation the search is given keeps the staircase's cuts (its
    // cost: the squares within their segments and a penalty per cut), and
    // is counted: the search refuses either way where the walk bends the
    // treads, but where the finest baselines show that, before it segments.
    struct Case {
        const char* name;
        double swing;       // amplitude of a sine of period 4000, in noise deviations
        double walk;        // deviation of a step every 10 samples of a random walk
        std::int64_t every; // the staircase keeps every so many of the walk's steps
        bool searched;
    };
    const Case cases[] = {
        {"a random walk of steps every 10 samples, a staircase of every 4th", 0.0, 1.0, 4, false},
        {"a random walk of steps every 10 samples, a staircase of every 8th", 0.0, 0.7, 8, false},
        {"a swing under a staircase that follows it", 3.0, 0.0, 1, true},
    };
    const std::int64_t count = 40000;
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::vector<double> z = staircase(count, {}, 0.0, 1.0, seed);
            std::mt19937_64 random(seed + 100);
            std::normal_distribution<double> normal;
            std::vector<std::int64_t> staircaseCuts;
            double level = 0.0;
            for (std::int64_t j = 0; j < count; ++j) {
                if (c.walk > 0.0 && j > 0 && j % 10 == 0) {
                    level = level + c.walk * normal(random);
                    if ((j / 10) % c.every == 0) staircaseCuts.push_back(j);
                }
                if (c.swing > 0.0 && j > 0 && j % 100 == 0) staircaseCuts.push_back(j);
                z[j] = z[j] + level + c.swing * std::sin(6.283185307179586 * static_cast<double>(j) / 4000.0);
            }
            PreparedTrace trace;
            trace.count = count;
            trace.z = z.data();
            int calls = 0;
            const BaselineSegmentation keepCuts = [&](const PreparedTrace& shifted, double,
                                                      std::vector<std::int64_t>& breakpoints) {
                calls = calls + 1;
                breakpoints = staircaseCuts;
                double cost = 20.0 * static_cast<double>(breakpoints.size());
                for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
                    const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
                    const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : shifted.count;
                    double sum = 0.0;
                    for (std::int64_t j = begin; j < end; ++j) sum = sum + shifted.z[j];
                    const double mean = sum / static_cast<double>(end - begin);
                    for (std::int64_t j = begin; j < end; ++j) {
                        cost = cost + (shifted.z[j] - mean) * (shifted.z[j] - mean);
                    }
                }
                return cost;
            };
            ASSERT_TRUE(treadsWander(trace, staircaseCuts, 1.0));
            const double cost = fitSmoothBaseline(trace, staircaseCuts, 20.0, 1.0, keepCuts);
            EXPECT_EQ(trace.z, z.data());
            if (c.searched) {
                EXPECT_GT(calls, 0);
                EXPECT_LT(cost, std::numeric_limits<double>::infinity());
            } else {
                EXPECT_EQ(calls, 0);
                EXPECT_EQ(cost, std::numeric_limits<double>::infinity());
            }
        }
    }
}

}  // namespace
