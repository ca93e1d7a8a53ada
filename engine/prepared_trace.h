// A trace made ready for the analysis: samples that do not enter the fit
// (NaN, infinite, weight 0, later lone outliers) carry weight 0 and value 0;
// the others are scaled by powers of two and centred, so that every sum the
// analysis forms stays far from overflow and the noise is near 1.
//
//   z_j = (x_j 2^-shift - centre) 2^-unit
//
// Powers of two scale exactly, so the breakpoints do not depend on the
// scale of the signal (up to the rounding of the centring).
#ifndef ENGINE_PREPARED_TRACE_H
#define ENGINE_PREPARED_TRACE_H

#include <cstdint>
#include <vector>

struct PreparedTrace {
    std::int64_t count = 0;
    double* z = nullptr;            // count values (working memory of the caller)
    std::vector<double> weights;    // empty: every sample has weight 1
    std::int64_t valid = 0;         // samples that enter the fit
    bool anyMissing = false;        // some sample was NaN or infinite
    int shift = 0;                  // x 2^-shift lies within [-1, 1]
    double centre = 0.0;            // median of the shifted valid samples
    int unit = 0;                   // noise of z about 1: z = (y - centre) 2^-unit

    // Lone outliers left out of the fit, ascending, with their weights: they
    // still count for the noise, whose large values they are.
    std::vector<std::int64_t> outliers;
    std::vector<double> outlierWeights;
    double outlierBound = 0.0;  // the smallest deviation of an outlier, in z

    double weight(std::int64_t j) const { return weights.empty() ? 1.0 : weights[j]; }
    // A value of z back in the units of the signal.
    double toSignal(double value) const;
    // A difference of z values (a step, a noise level) in the units of the signal.
    double toSignalScale(double value) const;
    // Leaves lone outlier j out of the fit (call in ascending order of j).
    void excludeOutlier(std::int64_t j);
};

// Fills `trace` from the signal and weights (null: none), with z in the
// caller's `workspace` of count doubles (`scratch` is reused memory). Weights
// are rescaled so that their mean over the samples that enter the fit is 1
// (no overflow for any finite positive weights).
void prepareTrace(const double* signal, const double* weights, std::int64_t count,
                  double* workspace, std::vector<double>& scratch, PreparedTrace& trace);

// The weighted means over samples begin..end-1 of the position within them
// (j - begin) and of z, with their total weight: what a line fitted to a
// stretch of the trace is centred on.
struct StretchMeans {
    double weight = 0.0;
    double position = 0.0;
    double z = 0.0;
};

inline StretchMeans stretchMeans(const PreparedTrace& trace, std::int64_t begin, std::int64_t end)
{
    StretchMeans means;
    double sumT = 0.0;
    double sumZ = 0.0;
    for (std::int64_t j = begin; j < end; ++j) {
        const double w = trace.weight(j);
        means.weight = means.weight + w;
        sumT = sumT + w * static_cast<double>(j - begin);
        sumZ = sumZ + w * trace.z[j];
    }
    if (means.weight > 0.0) {
        means.position = sumT / means.weight;
        means.z = sumZ / means.weight;
    }
    return means;
}

// The sum of z over each segment between the breakpoints (ascending, within
// 1..count-1) of a trace without weights, each in sample order: the doubles
// of a plain loop per segment. Four segments are summed side by side so
// that their chains of additions overlap.
std::vector<double> unweightedSegmentSums(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints);

// The same for segments first .. last - 1 alone (segment k ends at
// breakpoints[k]), into sums[0 .. last - first): the callers that sum a
// stretch of segments just before they read it again, while it is in cache.
void unweightedSegmentSums(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                           std::size_t first, std::size_t last, double* sums);

// The samples of such a stretch: a few hundred KB of z, which stay in a
// core's cache while they are read again.
constexpr std::int64_t SEGMENT_STRETCH = std::int64_t{1} << 14;

// The end (last + 1) of the stretch of segments from `first`: those after it
// while the stretch spans at most SEGMENT_STRETCH samples, at least one.
std::size_t stretchFrom(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                        std::size_t first);

// Rescales z so that `noise` (in units of the current z) becomes about 1:
// unit grows by the nearest power of two of noise. Returns the noise in the
// new units.
double rescaleToNoise(PreparedTrace& trace, double noise);

#endif  // ENGINE_PREPARED_TRACE_H
