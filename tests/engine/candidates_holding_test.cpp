// candidatesHolding: which candidates still stand on another version of a
// trace, against the two-window statistic written out sample by sample.
#include "candidates.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// |mean after - mean before| over the deviation of that difference, windows
// of n cut short at the ends, summed sample by sample.
double strengthAt(const std::vector<double>& z, const std::vector<double>& w, std::int64_t i, std::int64_t n)
{
    double left = 0.0, right = 0.0, sumLeft = 0.0, sumRight = 0.0;
    const std::int64_t count = static_cast<std::int64_t>(z.size());
    for (std::int64_t j = std::max<std::int64_t>(0, i - n); j < i; ++j) {
        left += w.empty() ? 1.0 : w[j];
        sumLeft += (w.empty() ? 1.0 : w[j]) * z[j];
    }
    for (std::int64_t j = i; j < std::min(count, i + n); ++j) {
        right += w.empty() ? 1.0 : w[j];
        sumRight += (w.empty() ? 1.0 : w[j]) * z[j];
    }
    if (left <= 0.0 || right <= 0.0)
        return 0.0;
    return std::fabs(sumRight / right - sumLeft / left) / std::sqrt(1.0 / left + 1.0 / right);
}

TEST(CandidatesHolding, KeepsExactlyThoseWhoseStatisticReachesTheBoundAtTheirWindowOrAHalvingOfIt)
{
    // Steps of 3 at 1000 and 2600, candidates every 37 samples at windows
    // of 4 to 512: those whose windows reach a step hold, the others not.
    const std::int64_t count = 4000;
    std::vector<double> z = staircase(count, {1000, 2600}, 3.0, 1.0, 7);
    for (const bool weighted : {false, true}) {
        std::vector<double> w;
        if (weighted) {
            w.assign(z.size(), 1.0);
            for (std::size_t j = 0; j < w.size(); ++j)
                w[j] = j % 7 == 0 ? 0.0 : 0.5 + static_cast<double>(j % 5) / 4.0;
        }
        PreparedTrace trace;
        trace.count = count;
        trace.z = z.data();
        trace.weights = w;
        std::vector<Candidate> proposed;
        for (std::int64_t i = 1; i < count; i += 37) {
            proposed.push_back(Candidate{i, static_cast<std::int32_t>(2 << (i % 9)), 5.0});
        }
        proposed.push_back(Candidate{1000, 256, 9.0});
        proposed.push_back(Candidate{2600, 2, 9.0});  // found at a window too short to hold
        proposed.push_back(Candidate{1800, 1, 0.0});  // no strength: stays
        const double deviation = 1.0, threshold = 4.0;
        std::vector<double> sums;
        const std::vector<Candidate> held = candidatesHolding(trace, proposed, deviation, threshold, sums);
        std::vector<Candidate> expected;
        for (const Candidate& c : proposed) {
            bool stands = c.strength == 0.0;
            for (std::int64_t n = c.window; !stands && n >= 1; n = n > 2 ? n / 2 : 0)
                stands = strengthAt(z, w, c.position, n) >= threshold * deviation;
            if (stands)
                expected.push_back(c);
        }
        ASSERT_EQ(held.size(), expected.size()) << "weighted " << weighted;
        for (std::size_t k = 0; k < held.size(); ++k) {
            EXPECT_EQ(held[k].position, expected[k].position);
        }
        bool stepHeld = false, farGone = true;
        for (const Candidate& c : held) {
            stepHeld = stepHeld || c.position == 1000;
            farGone = farGone && (c.strength == 0.0 || !(c.position > 1520 && c.position < 2080));
        }
        EXPECT_TRUE(stepHeld);
        EXPECT_TRUE(farGone) << "a candidate far from both steps held";
        EXPECT_LT(held.size(), proposed.size() / 2);
    }
}

}  // namespace
