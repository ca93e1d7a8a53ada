#include "outliers.h"

#include "exact_math.h"

#include <algorithm>
#include <cmath>

namespace {

double medianOfUpToThree(double* v, int n)
{
    std::sort(v, v + n);
    return n == 2 ? v[0] + (v[1] - v[0]) / 2.0 : v[n / 2];
}

}  // namespace

std::vector<std::int64_t> findLoneOutliers(const PreparedTrace& trace, double bound)
{
    std::vector<std::int64_t> outliers;
    std::vector<std::size_t> paired;  // indices into outliers of those in a pulse pair
    // Positions of the samples of the fit, in order: all of them when no
    // sample is left out.
    std::vector<std::int64_t> listed;
    if (!trace.weights.empty()) {
        listed.reserve(static_cast<std::size_t>(trace.valid));
        for (std::int64_t j = 0; j < trace.count; ++j) {
            if (trace.weight(j) > 0.0) {
                listed.push_back(j);
            }
        }
    }
    const bool all = trace.weights.empty();
    auto order = [&](std::int64_t k) { return all ? k : listed[static_cast<std::size_t>(k)]; };
    const std::int64_t n = all ? trace.count : static_cast<std::int64_t>(listed.size());
    // The median of the (up to) three samples of the fit from the k-th on,
    // going `direction` (-1 or 1).
    const auto medianFrom = [&](std::int64_t k, std::int64_t direction) {
        double v[3];
        int count = 0;
        for (std::int64_t i = k; i >= 0 && i < n && count < 3; i += direction) {
            v[count++] = trace.z[order(i)];
        }
        return medianOfUpToThree(v, count);
    };
    // With weights, each comparison is made in the standard errors of the
    // difference it takes: a sample of weight w has the variance sigma^2 / w
    // (weights have mean 1), a difference the sum of its two sides'
    // variances, and its size is held against `bound` times the square root
    // of half that sum, the bound itself where both sides have weight 1 (as
    // without weights). So a sample the weights call noisy is no outlier for
    // its noise alone, and a precise one beside noisy neighbours none for
    // theirs.
    const auto inverseWeight = [&](std::int64_t k) {
        return 1.0 / trace.weights[static_cast<std::size_t>(order(k))];
    };
    const auto boundFor = [&](double variance) { return all ? bound : bound * std::sqrt(variance / 2.0); };
    // The variance (in units of sigma^2) of the median medianFrom gives: that
    // of the middle sample, or the mean of two samples' for two.
    const auto medianVarianceFrom = [&](std::int64_t k, std::int64_t direction) {
        if (all) {
            return 1.0;
        }
        double v[3];
        double variance[3];
        int index[3] = {0, 1, 2};
        int count = 0;
        for (std::int64_t i = k; i >= 0 && i < n && count < 3; i += direction) {
            v[count] = trace.z[order(i)];
            variance[count] = inverseWeight(i);
            count = count + 1;
        }
        std::sort(index, index + count, [&](int a, int b) { return v[a] < v[b]; });
        return count == 2 ? (variance[index[0]] + variance[index[1]]) / 2.0 : variance[index[count / 2]];
    };
    // Samples k and k + 1 (in the order of the fit) a pulse pair (outliers.h):
    // their mean beyond the bound from the medians of the three samples
    // before and the three after, on one side, and the one nearer each level
    // nearer the mean.
    const auto pulse = [&](std::int64_t k) {
        if (k < 1 || k + 2 >= n) {
            return false;
        }
        const double l = medianFrom(k - 1, -1);
        const double r = medianFrom(k + 2, 1);
        const double first = trace.z[order(k)];
        const double second = trace.z[order(k + 1)];
        const double mean = first + (second - first) / 2.0;
        const double up = mean - l;
        // The pair's mean counts as one sample of the pair's mean variance.
        const double pairVariance = all ? 1.0 : (inverseWeight(k) + inverseWeight(k + 1)) / 2.0;
        for (const int side : {0, 1}) {
            const double level = side == 0 ? l : r;
            const double levelVariance = side == 0 ? medianVarianceFrom(k - 1, -1) : medianVarianceFrom(k + 2, 1);
            const double d = mean - level;
            const double nearer = magnitude(first - level) < magnitude(second - level) ? first : second;
            if (!(magnitude(d) > boundFor(pairVariance + levelVariance)) || (d > 0.0) != (up > 0.0) ||
                !(magnitude(nearer - mean) < magnitude(nearer - level))) {
                return false;
            }
        }
        return true;
    };
    // First the samples far from both neighbours, the same way (few), in a
    // tight pass; then the levels on either side of those.
    std::vector<std::int64_t> far;
    for (std::int64_t k = 1; k + 1 < n; ++k) {
        const double value = trace.z[order(k)];
        const double a = value - trace.z[order(k - 1)];
        const double b = value - trace.z[order(k + 1)];
        if (all ? magnitude(a) > bound && magnitude(b) > bound && (a > 0.0) == (b > 0.0)
                : magnitude(a) > boundFor(inverseWeight(k) + inverseWeight(k - 1)) &&
                      magnitude(b) > boundFor(inverseWeight(k) + inverseWeight(k + 1)) && (a > 0.0) == (b > 0.0)) {
            far.push_back(k);
        }
    }
    for (const std::int64_t k : far) {
        const double value = trace.z[order(k)];
        const double a = value - trace.z[order(k - 1)];
        const double l = value - medianFrom(k - 1, -1);
        const double r = value - medianFrom(k + 1, 1);
        const double own = all ? 1.0 : inverseWeight(k);
        if (magnitude(l) > boundFor(own + medianVarianceFrom(k - 1, -1)) &&
            magnitude(r) > boundFor(own + medianVarianceFrom(k + 1, 1)) && (l > 0.0) == (a > 0.0) &&
            (r > 0.0) == (a > 0.0)) {
            if (pulse(k - 1) || pulse(k)) {
                paired.push_back(outliers.size());
            }
            outliers.push_back(order(k));
        }
    }
    // Noise whose tails throw lone extremes throws pairs of them far less
    // often: where the trace has fewer lone outliers than pulse pairs, the
    // pairs are pulses, and their samples stay in the fit.
    if (!paired.empty() && outliers.size() - paired.size() < paired.size()) {
        std::vector<std::int64_t> lone;
        std::size_t next = 0;
        for (std::size_t m = 0; m < outliers.size(); ++m) {
            if (next < paired.size() && paired[next] == m) {
                next = next + 1;
            } else {
                lone.push_back(outliers[m]);
            }
        }
        outliers.swap(lone);
    }
    return outliers;
}
