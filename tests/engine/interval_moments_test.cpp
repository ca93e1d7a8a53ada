// The moments of the intervals between cuts against the plain two passes
// per interval (the mean, then the squared deviations), bit for bit: with
// and without weights (zeros among them), intervals of one sample and long
// ones, and interval counts that do not fill groups of four.
#include "optimal_partition.h"
#include "prepared_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A trace of COUNT normal samples about `level`, and with `weighted` one
// weight a sample, every seventh 0 (its sample 0, as a prepared trace has
// it); `z` holds the samples the trace points to.
struct RandomTrace {
    std::vector<double> z;
    PreparedTrace trace;

    RandomTrace(std::mt19937_64& random, std::int64_t count, double level, bool weighted)
        : z(static_cast<std::size_t>(count))
    {
        std::normal_distribution<double> normal;
        for (double& v : z) v = level + normal(random);
        trace.count = count;
        trace.z = z.data();
        if (weighted) {
            trace.weights.resize(z.size());
            for (std::size_t j = 0; j < z.size(); ++j) {
                trace.weights[j] = j % 7 == 0 ? 0.0 : 0.5 + std::abs(normal(random));
                if (trace.weights[j] == 0.0) z[j] = 0.0;
            }
        }
    }
    RandomTrace(const RandomTrace&) = delete;
    RandomTrace& operator=(const RandomTrace&) = delete;
};

TEST(IntervalMoments, AsThePlainTwoPasses)
{
    for (const bool weighted : {false, true}) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::to_string(seed) + (weighted ? ", weighted" : ""));
            std::mt19937_64 random(seed);
            std::uniform_int_distribution<int> gap(1, seed % 2 == 0 ? 3 : 40);
            const std::int64_t count = 500 + 37 * seed;
            const RandomTrace fixture(random, count, 5.0, weighted);
            const PreparedTrace& trace = fixture.trace;
            const std::vector<double>& z = fixture.z;
            std::vector<std::int64_t> cuts;
            for (std::int64_t p = gap(random); p < count - 1 - static_cast<std::int64_t>(seed % 4); p += gap(random)) {
                cuts.push_back(p);
            }
            const std::vector<Moments> got = intervalMoments(trace, cuts);
            ASSERT_EQ(got.size(), cuts.size() + 1);
            for (std::size_t k = 0; k <= cuts.size(); ++k) {
                const std::int64_t begin = k == 0 ? 0 : cuts[k - 1];
                const std::int64_t end = k < cuts.size() ? cuts[k] : count;
                double weight = 0.0;
                double sum = 0.0;
                for (std::int64_t j = begin; j < end; ++j) {
                    weight += trace.weight(j);
                    sum += trace.weight(j) * z[static_cast<std::size_t>(j)];
                }
                const double mean = weight > 0.0 ? sum / weight : 0.0;
                double spread = 0.0;
                for (std::int64_t j = begin; j < end && weight > 0.0; ++j) {
                    const double d = z[static_cast<std::size_t>(j)] - mean;
                    spread += trace.weight(j) * (d * d);
                }
                EXPECT_EQ(got[k].weight, weight) << "interval " << k;
                EXPECT_EQ(got[k].mean, mean) << "interval " << k;
                EXPECT_EQ(got[k].spread, spread) << "interval " << k;
            }
        }
    }
}

// Moments taken from those of other cuts on the same trace (some intervals
// the same, some split, some joined, the ends moved) are the very ones
// computed afresh; known moments of another length are not taken.
TEST(IntervalMoments, KnownIntervalsAreTakenAsComputed)
{
    for (const bool weighted : {false, true}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::to_string(seed) + (weighted ? ", weighted" : ""));
            std::mt19937_64 random(seed);
            std::uniform_int_distribution<int> gap(1, 30);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            const std::int64_t count = 700 + 13 * seed;
            const RandomTrace fixture(random, count, 3.0, weighted);
            const PreparedTrace& trace = fixture.trace;
            std::vector<std::int64_t> knownCuts;
            for (std::int64_t p = gap(random); p < count - 1; p += gap(random)) knownCuts.push_back(p);
            const std::vector<Moments> known = intervalMoments(trace, knownCuts);
            std::vector<std::int64_t> cuts;
            for (const std::int64_t p : knownCuts) {
                const double u = uniform(random);
                if (u < 0.15) continue;  // joins two intervals
                cuts.push_back(p);
                if (u > 0.85 && p + 1 < count - 1) cuts.push_back(p + 1);  // splits one
            }
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            for (const std::vector<std::int64_t>* c : {&cuts, &knownCuts}) {
                const std::vector<Moments> expected = intervalMoments(trace, *c);
                for (const bool stale : {false, true}) {
                    std::vector<Moments> given = known;
                    if (stale) given.pop_back();  // does not belong to knownCuts: not taken
                    const std::vector<Moments> got = intervalMoments(trace, *c, knownCuts, given);
                    ASSERT_EQ(got.size(), expected.size());
                    for (std::size_t k = 0; k < got.size(); ++k) {
                        EXPECT_EQ(std::memcmp(&got[k], &expected[k], sizeof(Moments)), 0) << "interval " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
