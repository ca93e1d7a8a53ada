#include "prepared_trace.h"

#include "exact_math.h"
#include "huge_pages.h"
#include "order_statistic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define PREPARED_TRACE_SSE2 1
#include <emmintrin.h>
#endif

double PreparedTrace::toSignal(double value) const
{
    return timesPowerOfTwo(timesPowerOfTwo(value, unit) + centre, shift);
}

double PreparedTrace::toSignalScale(double value) const
{
    return timesPowerOfTwo(value, unit + shift);
}

void PreparedTrace::excludeOutlier(std::int64_t j)
{
    if (weights.empty()) {
        weights.assign(count, 1.0);
    }
    if (weights[j] > 0.0) {
        outliers.push_back(j);
        outlierWeights.push_back(weights[j]);
        weights[j] = 0.0;
        valid = valid - 1;
    }
}

namespace {

bool entersFit(double x, const double* weights, std::int64_t j)
{
    return std::isfinite(x) && (weights == nullptr || weights[j] > 0.0);
}

// x 2^k for many x: where 2^k is a normal double, the product rounds as any
// exact scaling does, and a loop of products vectorises; elsewhere each
// value takes timesPowerOfTwo.
class PowerOfTwo {
public:
    explicit PowerOfTwo(int k)
        : k_(k), factor_(timesPowerOfTwo(1.0, k)),
          normal_(factor_ >= std::numeric_limits<double>::min() && factor_ <= std::numeric_limits<double>::max())
    {
    }
    double times(double x) const { return normal_ ? x * factor_ : timesPowerOfTwo(x, k_); }

private:
    int k_;
    double factor_;
    bool normal_;
};

// The largest magnitude of the finite samples of signal[0, count) and
// their number in `finite`, over a prefix that ends in `done` (the rest is
// for the caller's loop): two at a time with SSE2, a magnitude below
// infinity being finite (NaN is not below it) and +0 standing for the
// others, which changes no maximum of magnitudes.
double largestFinite(const double* signal, std::int64_t count, std::int64_t& finite, std::int64_t& done)
{
    finite = 0;
    done = 0;
    double largest = 0.0;
#ifdef PREPARED_TRACE_SSE2
    const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d infinite = _mm_set1_pd(std::numeric_limits<double>::infinity());
    __m128d most = _mm_setzero_pd();
    __m128i counted = _mm_setzero_si128();
    std::int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
        const __m128d size = _mm_and_pd(_mm_loadu_pd(signal + j), magnitudeBits);
        const __m128d isFinite = _mm_cmplt_pd(size, infinite);
        most = _mm_max_pd(most, _mm_and_pd(isFinite, size));
        counted = _mm_sub_epi64(counted, _mm_castpd_si128(isFinite));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, most);
    largest = std::max(lanes[0], lanes[1]);
    std::int64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), counted);
    finite = counts[0] + counts[1];
    done = j;
#endif
    (void)signal;
    (void)count;
    return largest;
}

// Median of values[0, size) (none NaN), exact, by selection (`work` is the
// selection's memory, apart from the values). For an even size the lower
// middle value comes from the same selection as the upper (its `previous`),
// without a pass of its own. Which zero either is changes no bit of their
// mean lower + (upper - lower) / 2: a zero mean is +0 whatever the signs
// of zeros among them, and beside a value that is not zero the sign of a
// zero is lost in the difference and in the sum.
double medianOf(const double* values, std::size_t size, std::vector<double>& work)
{
    const std::vector<double> none;
    const std::size_t half = size / 2;
    const HeldValues held(values, size);
    Selection selection{&held, &none, size, half + 1};
    double lowerMiddle = 0.0;
    selection.previous = size % 2 == 0 ? &lowerMiddle : nullptr;
    double upper = 0.0;
    kthSmallestOfEach(&selection, 1, &upper, work);
    if (size % 2 == 1) {
        return upper;
    }
    return lowerMiddle + (upper - lowerMiddle) / 2.0;
}

}  // namespace

void prepareTrace(const double* signal, const double* weights, std::int64_t count,
                  double* workspace, std::vector<double>& scratch, PreparedTrace& trace)
{
    trace.count = count;
    trace.z = workspace;
    trace.valid = 0;
    trace.anyMissing = false;

    double largest = 0.0;
    double largestWeight = 0.0;
    std::int64_t j0 = 0;
    if (weights == nullptr) {
        // Without weights a sample enters where it is finite: its count and
        // largest magnitude without a branch, the same as below.
        largest = largestFinite(signal, count, trace.valid, j0);
        trace.anyMissing = trace.valid < j0;
    }
    for (std::int64_t j = j0; j < count; ++j) {
        if (!std::isfinite(signal[j])) {
            trace.anyMissing = true;
        }
        if (entersFit(signal[j], weights, j)) {
            trace.valid = trace.valid + 1;
            largest = std::max(largest, magnitude(signal[j]));
            if (weights != nullptr) {
                largestWeight = std::max(largestWeight, weights[j]);
            }
        }
    }
    trace.shift = largest > 0.0 ? nearestPowerOfTwo(largest) + 1 : 0;

    // The shifted samples into z (0 outside the fit), their median, then z
    // centred. Where every sample enters, the median is selected from z
    // itself; else from the samples that enter, packed into the scratch
    // memory (the same sample of them, so the same zero where the median
    // is one, whichever its sign).
    const PowerOfTwo scale(-trace.shift);
    reserveHugePages(scratch, selectionMemory(static_cast<std::size_t>(count)));
    if (trace.valid == count) {
        for (std::int64_t j = 0; j < count; ++j) {
            trace.z[j] = scale.times(signal[j]);
        }
        trace.centre = count == 0 ? 0.0 : medianOf(trace.z, static_cast<std::size_t>(count), scratch);
    } else {
        double* shifted = roomFor(scratch, static_cast<std::size_t>(count));
        std::size_t entering = 0;
        for (std::int64_t j = 0; j < count; ++j) {
            const bool enters = entersFit(signal[j], weights, j);
            trace.z[j] = enters ? scale.times(signal[j]) : 0.0;
            shifted[entering] = trace.z[j];
            entering = entering + (enters ? 1 : 0);
        }
        std::vector<double> work;
        work.reserve(selectionWork(entering));
        trace.centre = entering == 0 ? 0.0 : medianOf(shifted, entering, work);
    }
    trace.unit = 0;
    if (trace.valid == count) {
        for (std::int64_t j = 0; j < count; ++j) {
            trace.z[j] = trace.z[j] - trace.centre;
        }
    } else {
        for (std::int64_t j = 0; j < count; ++j) {
            trace.z[j] = entersFit(signal[j], weights, j) ? trace.z[j] - trace.centre : 0.0;
        }
    }

    trace.weights.clear();
    if (weights != nullptr || trace.valid < count) {
        // Weights scaled by a power of two first (no overflow in their sum),
        // then to mean 1 over the samples that enter the fit.
        const int weightShift = largestWeight > 0.0 ? nearestPowerOfTwo(largestWeight) : 0;
        reserveHugePages(trace.weights, static_cast<std::size_t>(count));
        trace.weights.assign(count, 0.0);
        double total = 0.0;
        for (std::int64_t j = 0; j < count; ++j) {
            if (entersFit(signal[j], weights, j)) {
                trace.weights[j] = weights == nullptr ? 1.0 : timesPowerOfTwo(weights[j], -weightShift);
                total = total + trace.weights[j];
                if (trace.weights[j] == 0.0) {
                    // Below 2^-1074 of the largest weight: no say in any mean.
                    trace.z[j] = 0.0;
                    trace.valid = trace.valid - 1;
                }
            }
        }
        if (trace.valid > 0 && weights != nullptr) {
            const double mean = total / static_cast<double>(trace.valid);
            for (std::int64_t j = 0; j < count; ++j) {
                trace.weights[j] = trace.weights[j] / mean;
            }
        }
    }
}

double rescaleToNoise(PreparedTrace& trace, double noise)
{
    if (!(noise > 0.0) || !std::isfinite(noise)) {
        return noise;
    }
    const int k = nearestPowerOfTwo(noise);
    trace.unit = trace.unit + k;
    const PowerOfTwo scale(-k);
    for (std::int64_t j = 0; j < trace.count; ++j) {
        trace.z[j] = scale.times(trace.z[j]);
    }
    return timesPowerOfTwo(noise, -k);
}

// Segments are often a few cache lines long, too short for the processor's
// own prefetch to follow four of them at once from memory: the samples up
// to PREFETCH_AHEAD beyond those being summed are asked for in advance.
constexpr std::int64_t PREFETCH_AHEAD = 1024;

void unweightedSegmentSums(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                           std::size_t first, std::size_t last, double* sums)
{
    const auto beginOf = [&](std::size_t k) { return k == 0 ? std::int64_t{0} : breakpoints[k - 1]; };
    const auto endOf = [&](std::size_t k) { return k < breakpoints.size() ? breakpoints[k] : trace.count; };
    std::int64_t fetched = first < last ? beginOf(first) : 0;
    std::size_t k = first;
    for (; k + 4 <= last; k += 4) {
        const std::int64_t ahead = std::min(endOf(k + 3) + PREFETCH_AHEAD, trace.count);
        for (; fetched < ahead; fetched += 8) {
            __builtin_prefetch(trace.z + fetched);
        }
        const double* z[4];
        std::int64_t length[4];
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        std::int64_t shortest = 0;
        for (int s = 0; s < 4; ++s) {
            z[s] = trace.z + beginOf(k + s);
            length[s] = endOf(k + s) - beginOf(k + s);
            shortest = s == 0 || length[s] < shortest ? length[s] : shortest;
        }
        for (std::int64_t j = 0; j < shortest; ++j) {
            for (int s = 0; s < 4; ++s) {
                sum[s] = sum[s] + z[s][j];
            }
        }
        for (int s = 0; s < 4; ++s) {
            for (std::int64_t j = shortest; j < length[s]; ++j) {
                sum[s] = sum[s] + z[s][j];
            }
            sums[k - first + s] = sum[s];
        }
    }
    for (; k < last; ++k) {
        double sum = 0.0;
        for (std::int64_t j = beginOf(k); j < endOf(k); ++j) {
            sum = sum + trace.z[j];
        }
        sums[k - first] = sum;
    }
}

std::size_t stretchFrom(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                        std::size_t first)
{
    const std::int64_t begin = first == 0 ? 0 : breakpoints[first - 1];
    std::size_t last = first + 1;
    while (last <= breakpoints.size() &&
           (last < breakpoints.size() ? breakpoints[last] : trace.count) - begin <= SEGMENT_STRETCH) {
        last = last + 1;
    }
    return last;
}

std::vector<double> unweightedSegmentSums(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints)
{
    std::vector<double> sums(breakpoints.size() + 1, 0.0);
    unweightedSegmentSums(trace, breakpoints, 0, sums.size(), sums.data());
    return sums;
}
