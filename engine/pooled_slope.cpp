#include "pooled_slope.h"

namespace {

// The stretchMeans of segments first .. last - 1 into means[0 ..
// last - first). Without weights a segment's weight and its sum of
// positions are whole numbers that every partial sum holds exactly (up to
// 2^26 samples), so they are formed at once, and the sums of z come from
// unweightedSegmentSums: the same doubles, with four chains of additions in
// flight instead of one.
void segmentMeans(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, std::size_t first,
                  std::size_t last, std::vector<StretchMeans>& means, std::vector<double>& sums)
{
    constexpr std::int64_t EXACT_UP_TO = std::int64_t{1} << 26;
    means.assign(last - first, StretchMeans{});
    const auto beginOf = [&](std::size_t k) { return k == 0 ? std::int64_t{0} : breakpoints[k - 1]; };
    const auto endOf = [&](std::size_t k) { return k < breakpoints.size() ? breakpoints[k] : trace.count; };
    if (!trace.weights.empty()) {
        for (std::size_t k = first; k < last; ++k) {
            means[k - first] = stretchMeans(trace, beginOf(k), endOf(k));
        }
        return;
    }
    sums.resize(last - first);
    unweightedSegmentSums(trace, breakpoints, first, last, sums.data());
    for (std::size_t k = first; k < last; ++k) {
        const std::int64_t n = endOf(k) - beginOf(k);
        StretchMeans& m = means[k - first];
        if (n > EXACT_UP_TO) {
            m = stretchMeans(trace, beginOf(k), endOf(k));
            continue;
        }
        m.weight = static_cast<double>(n);
        if (m.weight > 0.0) {
            m.position = static_cast<double>(n * (n - 1) / 2) / m.weight;
            m.z = sums[k - first] / m.weight;
        }
    }
}

// The sums of pooledSlope over segments first .. last - 1 of a stretch
// (their means in means[0 .. last - first)), carried on from `spread` and
// `cross`, each segment's samples in order. A function of its own, with
// the sums in locals and no call while they run: inlined where the sums
// live across calls, the compiler kept them in memory, a store and a load
// in each addition's chain.
[[gnu::noinline]] void addStretchCrosses(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                                         std::size_t first, std::size_t last, const std::vector<StretchMeans>& means,
                                         double& spread, double& cross)
{
    const double* z = trace.z;
    double spreadT = spread;
    double crossTZ = cross;
    for (std::size_t k = first; k < last; ++k) {
        const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        const StretchMeans& m = means[k - first];
        if (!(m.weight > 0.0)) {
            continue;
        }
        const double meanT = m.position;
        const double meanZ = m.z;
        if (trace.weights.empty()) {
            // w = 1: the products by w change nothing.
            for (std::int64_t j = begin; j < end; ++j) {
                const double t = static_cast<double>(j - begin) - meanT;
                spreadT = spreadT + t * t;
                crossTZ = crossTZ + t * (z[j] - meanZ);
            }
            continue;
        }
        const double* w = trace.weights.data();
        for (std::int64_t j = begin; j < end; ++j) {
            const double t = static_cast<double>(j - begin) - meanT;
            spreadT = spreadT + w[j] * (t * t);
            crossTZ = crossTZ + w[j] * (t * (z[j] - meanZ));
        }
    }
    spread = spreadT;
    cross = crossTZ;
}

}  // namespace

// A stretch of segments at a time (pooled_slope.h).
double pooledSlope(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double& spreadT)
{
    spreadT = 0.0;
    double cross = 0.0;
    const std::size_t segments = breakpoints.size() + 1;
    std::vector<StretchMeans> stretch;
    std::vector<double> sums;
    for (std::size_t first = 0; first < segments;) {
        const std::size_t last = stretchFrom(trace, breakpoints, first);
        segmentMeans(trace, breakpoints, first, last, stretch, sums);
        addStretchCrosses(trace, breakpoints, first, last, stretch, spreadT, cross);
        first = last;
    }
    return spreadT > 0.0 ? cross / spreadT : 0.0;
}
