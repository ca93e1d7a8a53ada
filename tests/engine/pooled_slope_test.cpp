// pooledSlope against the plain least-squares fit of one level per segment
// and one common slope, computed segment by segment in long double: with
// and without weights (zeros among them), segments within one stretch of
// the trace and longer than one, segments without weight or of one sample.
#include "pooled_slope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The common slope, and the weighted sum of squared distances of each sample's index from its own
// segment's mean index. That sum is the slope's denominator.
struct Reference {
    double slope;
    double spreadT;
};

// Taking each segment's own weighted means off index and value removes its level, so one slope is
// left: the summed cross products over the summed squares. An empty `w` weighs every sample 1.
// `cuts` must ascend, each being the first index of the next segment: {1000, 1200} over 3000
// samples gives 0-999, 1000-1199 and 1200-2999.
Reference plainFit(const std::vector<double>& z, const std::vector<double>& w, const std::vector<std::int64_t>& cuts)
{
    long double spread = 0.0L;
    long double cross = 0.0L;
    const auto count = static_cast<std::int64_t>(z.size());
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::int64_t begin = k == 0 ? 0 : cuts[k - 1];
        const std::int64_t end = k < cuts.size() ? cuts[k] : count;
        long double weight = 0.0L, sumT = 0.0L, sumZ = 0.0L;
        for (std::int64_t j = begin; j < end; ++j) {
            const long double wj = w.empty() ? 1.0L : w[static_cast<std::size_t>(j)];
            weight += wj;
            sumT += wj * j;
            sumZ += wj * z[static_cast<std::size_t>(j)];
        }
        // Without weight the means would be 0/0, and the NaN would spread into both sums.
        if (!(weight > 0.0L)) {
            continue;
        }
        const long double meanT = sumT / weight, meanZ = sumZ / weight;
        for (std::int64_t j = begin; j < end; ++j) {
            const long double wj = w.empty() ? 1.0L : w[static_cast<std::size_t>(j)];
            spread += wj * (j - meanT) * (j - meanT);
            cross += wj * (j - meanT) * (z[static_cast<std::size_t>(j)] - meanZ);
        }
    }
    // Segments of one weighted sample each leave no spread; the slope is then 0 instead of 0/0.
    return Reference{spread > 0.0L ? static_cast<double>(cross / spread) : 0.0, static_cast<double>(spread)};
}

}  // namespace

TEST(PooledSlope, IsTheLeastSquaresSlopeOfLevelsAndOneLine)
{
    const struct {
        const char* name;
        std::int64_t count;
        std::vector<std::int64_t> cuts;
        bool weighted;
    } cases[] = {
        {"one segment", 5000, {}, false},
        {"short treads", 60000, {1500, 3000, 4500, 30000, 30001, 45000}, false},
        {"short treads, weighted", 60000, {1500, 3000, 4500, 30000, 30001, 45000}, true},
        {"treads beyond a stretch", 90000, {20000, 60000}, false},
        {"treads beyond a stretch, weighted", 90000, {20000, 60000}, true},
        {"a tread without weight", 3000, {1000, 1200}, true},
    };
    // One generator runs through all cases, so adding or reordering a case changes the noise of
    // those after it.
    std::mt19937_64 random(0x5107e);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Levels far apart on a slope, noise whose variance the weights
        // (1, 1/4, 16, some 0) take as their inverse.
        std::vector<double> z(static_cast<std::size_t>(c.count));
        std::vector<double> w(c.weighted ? z.size() : 0);
        std::size_t segment = 0;
        for (std::int64_t j = 0; j < c.count; ++j) {
            // Moves on by at most one segment per sample, so cuts must be distinct. With 30000 and
            // 30001 both cuts, segment 4 is the single sample 30000.
            segment = segment < c.cuts.size() && c.cuts[segment] == j ? segment + 1 : segment;
            const double weight = j % 7 == 3 ? 0.0 : j % 3 == 0 ? 1.0 : j % 3 == 1 ? 0.25 : 16.0;
            // A weight of 16 gives noise of deviation 1/4; a weight of 0 keeps deviation 1, as its
            // inverse would be infinite.
            const double scale = c.weighted && weight > 0.0 ? 1.0 / std::sqrt(weight) : 1.0;
            z[static_cast<std::size_t>(j)] = 40.0 * static_cast<double>(segment % 3) + 0.002 * static_cast<double>(j) +
                                             scale * noise(random);
            if (c.weighted) {
                // Zeroes the whole middle segment, so that it must add nothing to either sum.
                w[static_cast<std::size_t>(j)] = std::string(c.name) == "a tread without weight" && j >= 1000 && j < 1200
                                                     ? 0.0
                                                     : weight;
            }
        }
        PreparedTrace trace;
        trace.count = c.count;
        // The trace only points at `z`, which must stay alive and unresized until the fit is done.
        trace.z = z.data();
        trace.weights = w;
        // A sum of squares is never negative, so a result left unwritten fails the check below.
        double spreadT = -1.0;
        const double slope = pooledSlope(trace, c.cuts, spreadT);
        const Reference expected = plainFit(z, w, c.cuts);
        EXPECT_NEAR(slope, expected.slope, 1e-9 * std::fabs(expected.slope));
        EXPECT_NEAR(spreadT, expected.spreadT, 1e-9 * expected.spreadT);
    }
}

TEST(PooledSlope, IsZeroWithoutSpread)
{
    std::vector<double> z{3.0, -1.0, 4.0};
    PreparedTrace trace;
    trace.count = 3;
    trace.z = z.data();
    double spreadT = -1.0;
    // The cuts split the samples into [0, 1), [1, 2) and [2, 3), so each index is its own mean.
    EXPECT_EQ(pooledSlope(trace, {1, 2}, spreadT), 0.0);  // every segment one sample
    EXPECT_EQ(spreadT, 0.0);
}
