// The wander test's evidence on a trace without weights against the same
// trace with weights of 1, which takes the plain route (one pass per tread
// over weights, positions and z): bit for bit, on treads of many repeated
// lengths, of one to three samples, an odd number of them (one left over
// from the pairs summed side by side) and one longer than the lengths whose
// sums of powers are kept. A wander must show, flat treads must not.
#include "smooth_baseline.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

}  // namespace
