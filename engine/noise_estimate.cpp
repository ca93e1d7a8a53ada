#include "noise_estimate.h"

#include "exact_math.h"
#include "order_statistic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr Trimming WITHIN_FIT{1.0, 1.0};

// The segment of sample j: the number of breakpoints at or before it.
std::size_t segmentOf(const std::vector<std::int64_t>& breakpoints, std::int64_t j)
{
    return static_cast<std::size_t>(std::upper_bound(breakpoints.begin(), breakpoints.end(), j) -
                                    breakpoints.begin());
}

// Lone outliers, left out of the fit, still count for the noise: a
// difference with one counts as if the outlier stood just at the bound that
// made it one, so heavy-tailed noise keeps the weight of its large values
// and a wild spike does not swamp the estimate. Their squares, in the order
// of the outliers (the pair before each, then the pair after).
void outlierSquares(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, std::int64_t lag,
                    std::vector<double>& squares)
{
    squares.clear();
    const double outlierSquare = trace.outlierBound * trace.outlierBound / 2.0;
    for (std::size_t m = 0; m < trace.outliers.size(); ++m) {
        const std::int64_t j = trace.outliers[m];
        for (const std::int64_t partner : {j - lag, j + lag}) {
            if (partner < 0 || partner >= trace.count ||
                segmentOf(breakpoints, partner) != segmentOf(breakpoints, j)) {
                continue;
            }
            double b = trace.weight(partner);
            if (!(b > 0.0)) {
                // Another outlier: the pair counts once, from its first.
                const auto other = std::lower_bound(trace.outliers.begin(), trace.outliers.end(), partner);
                if (other == trace.outliers.end() || *other != partner || partner < j) {
                    continue;
                }
                b = trace.outlierWeights[static_cast<std::size_t>(other - trace.outliers.begin())];
            }
            const double a = trace.outlierWeights[m];
            const double difference = trace.z[partner] - trace.z[j];
            squares.push_back(std::min(difference * difference / (1.0 / a + 1.0 / b), outlierSquare));
        }
    }
}

// Four running sums, the square of the pair from sample j into sum j mod 4.
struct PairSums {
    double lane[4] = {0.0, 0.0, 0.0, 0.0};
    double total() const { return (lane[0] + lane[1]) + (lane[2] + lane[3]); }

    // Adds square(j) for j in [from, to), the aligned blocks of four in
    // registers.
    template <class Square>
    void add(std::int64_t from, std::int64_t to, Square square)
    {
        std::int64_t j = from;
        for (; j < to && (j & 3) != 0; ++j) {
            lane[j & 3] = lane[j & 3] + square(j);
        }
        double s0 = lane[0];
        double s1 = lane[1];
        double s2 = lane[2];
        double s3 = lane[3];
        for (; j + 4 <= to; j += 4) {
            s0 = s0 + square(j);
            s1 = s1 + square(j + 1);
            s2 = s2 + square(j + 2);
            s3 = s3 + square(j + 3);
        }
        lane[0] = s0;
        lane[1] = s1;
        lane[2] = s2;
        lane[3] = s3;
        for (; j < to; ++j) {
            lane[j & 3] = lane[j & 3] + square(j);
        }
    }
};

// The pair (j, j + lag) of a weighted trace: its square, or 0 where a
// sample does not enter the fit.
struct WeightedSquare {
    const double* z;
    const double* w;
    std::int64_t lag;
    bool counts(std::int64_t j) const { return w[j] > 0.0 && w[j + lag] > 0.0; }
    double operator()(std::int64_t j) const
    {
        const double difference = z[j + lag] - z[j];
        const double square = difference * difference / (1.0 / w[j] + 1.0 / w[j + lag]);
        return counts(j) ? square : 0.0;
    }
};

// The lag-`lag` pairs within the segments whose samples both enter the fit,
// for each of `number` lags, in one pass.
void countPairsWithin(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                      const std::int64_t* lags, std::size_t number, std::size_t* counts)
{
    for (std::size_t l = 0; l < number; ++l) {
        counts[l] = 0;
    }
    for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
        const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        if (trace.weights.empty()) {
            for (std::size_t l = 0; l < number; ++l) {
                counts[l] = counts[l] + static_cast<std::size_t>(end - begin > lags[l] ? end - begin - lags[l] : 0);
            }
            continue;
        }
        const double* w = trace.weights.data();
        for (std::int64_t j = begin; j < end; ++j) {
            for (std::size_t l = 0; l < number; ++l) {
                counts[l] = counts[l] + (j + lags[l] < end && w[j] > 0.0 && w[j + lags[l]] > 0.0 ? 1 : 0);
            }
        }
    }
}

// Mean square of all differences within the segments of the fit, for each
// of `number` lags into results[l]. The lags are summed side by side over
// stretches of VALUE_BLOCK samples (aligned, so that each lag's sums take
// their squares in the order of one loop over its pairs), so that one
// pass over z serves them all.
void plainMeanSquares(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                      const std::int64_t* lags, std::size_t number, double moment, double* results)
{
    std::vector<PairSums> sums(number);
    std::vector<std::size_t> pairs(number);
    countPairsWithin(trace, breakpoints, lags, number, pairs.data());
    const double* z = trace.z;
    const std::int64_t stretch = static_cast<std::int64_t>(VALUE_BLOCK);
    for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
        const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        for (std::int64_t from = begin; from < end; from = (from / stretch + 1) * stretch) {
            const std::int64_t to = std::min(end, (from / stretch + 1) * stretch);
            for (std::size_t l = 0; l < number; ++l) {
                const std::int64_t lag = lags[l];
                const std::int64_t last = std::min(to, end - lag);  // pairs [from, last)
                if (from >= last) {
                    continue;
                }
                if (trace.weights.empty()) {
                    sums[l].add(from, last, [z, lag](std::int64_t j) {
                        const double difference = z[j + lag] - z[j];
                        return 0.5 * (difference * difference);
                    });
                } else {
                    sums[l].add(from, last, WeightedSquare{z, trace.weights.data(), lag});
                }
            }
        }
    }
    std::vector<double> outliers;
    for (std::size_t l = 0; l < number; ++l) {
        double sum = sums[l].total();
        outlierSquares(trace, breakpoints, lags[l], outliers);
        for (const double square : outliers) {
            sum = sum + square;
        }
        const std::size_t all = pairs[l] + outliers.size();
        results[l] = all > 0 ? sum / (static_cast<double>(all) * moment) : 0.0;
    }
}

// The sum of the kept squares with SSE2, two values at a time: the four
// lanes keep their order, so the doubles are those of the plain loop below.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define NOISE_ESTIMATE_SSE2 1
#include <emmintrin.h>
#endif

// Adds the values of values[0, size) below `bound` (with `all`: every one
// that is not NaN) to sums (value j into lane j mod 4) and returns how many
// they are.
std::size_t addBelow(const double* values, std::size_t size, double bound, PairSums& sums, bool all = false)
{
    std::size_t i = 0;
    std::size_t count = 0;
#ifdef NOISE_ESTIMATE_SSE2
    const __m128d vbound = _mm_set1_pd(bound);
    __m128d low = _mm_loadu_pd(sums.lane);       // lanes 0 and 1
    __m128d high = _mm_loadu_pd(sums.lane + 2);  // lanes 2 and 3
    __m128i below = _mm_setzero_si128();
    for (; i + 4 <= size; i += 4) {
        const __m128d x = _mm_loadu_pd(values + i);
        const __m128d y = _mm_loadu_pd(values + i + 2);
        const __m128d inX = all ? _mm_cmpord_pd(x, x) : _mm_cmplt_pd(x, vbound);
        const __m128d inY = all ? _mm_cmpord_pd(y, y) : _mm_cmplt_pd(y, vbound);
        low = _mm_add_pd(low, _mm_and_pd(inX, x));  // + 0 where not below
        high = _mm_add_pd(high, _mm_and_pd(inY, y));
        below = _mm_sub_epi64(below, _mm_castpd_si128(inX));
        below = _mm_sub_epi64(below, _mm_castpd_si128(inY));
    }
    _mm_storeu_pd(sums.lane, low);
    _mm_storeu_pd(sums.lane + 2, high);
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), below);
    count = static_cast<std::size_t>(lanes[0] + lanes[1]);
#endif
    const auto kept = [values, bound, all](std::size_t j) { return all ? values[j] == values[j] : values[j] < bound; };
    const std::int64_t from = static_cast<std::int64_t>(i);
    sums.add(from, static_cast<std::int64_t>(size),
             [values, kept](std::int64_t j) { return kept(static_cast<std::size_t>(j)) ? values[j] : 0.0; });
    for (; i < size; ++i) {
        count = count + (kept(i) ? 1 : 0);
    }
    return count;
}

// out[j - from] = (z[j + lag] - z[j])^2 / 2 for j in [from, to), with SSE2
// four at a time: each value is formed on its own, as in the plain loop.
void writeHalfSquares(const double* z, std::int64_t from, std::int64_t to, std::int64_t lag, double* out)
{
    std::int64_t j = from;
#ifdef NOISE_ESTIMATE_SSE2
    const __m128d half = _mm_set1_pd(0.5);
    for (; j + 4 <= to; j += 4) {
        const __m128d a = _mm_sub_pd(_mm_loadu_pd(z + j + lag), _mm_loadu_pd(z + j));
        const __m128d b = _mm_sub_pd(_mm_loadu_pd(z + j + lag + 2), _mm_loadu_pd(z + j + 2));
        _mm_storeu_pd(out + (j - from), _mm_mul_pd(half, _mm_mul_pd(a, a)));
        _mm_storeu_pd(out + (j - from) + 2, _mm_mul_pd(half, _mm_mul_pd(b, b)));
    }
#endif
    for (; j < to; ++j) {
        const double difference = z[j + lag] - z[j];
        out[j - from] = 0.5 * (difference * difference);
    }
}

// The squares of the lag-`lag` pairs by the first sample of their pair,
// formed as they are read: NaN where a pair does not count (across a
// breakpoint, or with a sample outside the fit).
class PairSquares : public ValueBlocks {
public:
    PairSquares(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, std::int64_t lag)
        : trace_(trace), breakpoints_(breakpoints), lag_(lag), pairs_(trace.count > lag ? trace.count - lag : 0)
    {
    }
    std::size_t size() const override { return static_cast<std::size_t>(pairs_); }
    const double* read(std::size_t first, std::size_t last, double* buffer) const override
    {
        const std::int64_t from = static_cast<std::int64_t>(first);
        const std::int64_t to = static_cast<std::int64_t>(last);
        const double notCounted = std::numeric_limits<double>::quiet_NaN();
        std::size_t k = segmentOf(breakpoints_, from);
        std::int64_t j = from;
        while (j < to) {
            // Pairs within segment k, then those across its end.
            const std::int64_t end = k < breakpoints_.size() ? breakpoints_[k] : trace_.count;
            const std::int64_t within = std::min(to, end - lag_);
            if (j < within) {
                if (trace_.weights.empty()) {
                    writeHalfSquares(trace_.z, j, within, lag_, buffer + (j - from));
                } else {
                    const WeightedSquare square{trace_.z, trace_.weights.data(), lag_};
                    for (std::int64_t i = j; i < within; ++i) {
                        buffer[i - from] = square.counts(i) ? square(i) : notCounted;
                    }
                }
                j = within;
            }
            for (; j < std::min(to, end); ++j) {
                buffer[j - from] = notCounted;
            }
            k = k + 1;
        }
        return buffer;
    }

private:
    const PreparedTrace& trace_;
    const std::vector<std::int64_t>& breakpoints_;
    std::int64_t lag_;
    std::int64_t pairs_;
};

// The sum of all squares in the order of a plain mean square's (the square
// of the pair from sample j into running sum j mod 4, NaN adding nothing),
// taken as the selection's first pass over them reads them.
class SumOfAll : public BlockObserver {
public:
    PairSums sums;
    void see(std::size_t, const double* values, std::size_t size) override
    {
        // Value i into lane i mod 4, as that of pair from + i (from is a
        // multiple of VALUE_BLOCK).
        addBelow(values, size, 0.0, sums, true);
    }
};

// The mean square of the pairs' squares summed in `sums` and of the
// outliers', `count` in all.
double meanSquare(const PairSums& sums, const std::vector<double>& outliers, std::size_t count)
{
    double sum = sums.total();
    for (const double square : outliers) {
        sum = sum + square;
    }
    return sum / static_cast<double>(count);
}

// The same from a pass of its own over the squares.
double plainMeanSquareOf(const PairSquares& squares, const std::vector<double>& outliers, std::size_t count)
{
    SumOfAll all;
    forEachBlock(squares, [&all](std::size_t from, const double* values, std::size_t size) {
        all.see(from, values, size);
    });
    return meanSquare(all.sums, outliers, count);
}

}  // namespace

void trimmedMeanSquares(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                        const std::int64_t* lags, std::size_t number, Trimming trimming,
                        std::vector<double>& scratch, double* results, bool* fellBack, double* plain)
{
    for (std::size_t l = 0; l < number; ++l) {
        fellBack[l] = false;
        results[l] = 0.0;
    }
    if (!(trimming.kept < 1.0)) {
        plainMeanSquares(trace, breakpoints, lags, number, trimming.moment, results);
        if (plain != nullptr && trimming.moment == 1.0) {
            std::copy(results, results + number, plain);
        } else if (plain != nullptr) {
            plainMeanSquares(trace, breakpoints, lags, number, 1.0, plain);
        }
        return;
    }
    std::vector<SumOfAll> sumsOfAll(number);
    for (std::size_t l = 0; plain != nullptr && l < number; ++l) {
        plain[l] = 0.0;
    }
    std::vector<PairSquares> squares;
    std::vector<std::vector<double>> outliers(number);
    std::vector<std::size_t> counts(number);
    countPairsWithin(trace, breakpoints, lags, number, counts.data());
    std::vector<Selection> selections;
    std::vector<std::size_t> of;  // the lag of each selection
    squares.reserve(number);
    for (std::size_t l = 0; l < number; ++l) {
        squares.emplace_back(trace, breakpoints, lags[l]);
        outlierSquares(trace, breakpoints, lags[l], outliers[l]);
        counts[l] = counts[l] + outliers[l].size();
        if (counts[l] > 0) {
            const std::size_t kept = std::max<std::size_t>(
                1, static_cast<std::size_t>(std::ceil(trimming.kept * static_cast<double>(counts[l]))));
            selections.push_back(
                Selection{&squares[l], &outliers[l], counts[l], kept, plain != nullptr ? &sumsOfAll[l] : nullptr});
            of.push_back(l);
        }
    }
    std::vector<double> kth(selections.size());
    kthSmallestOfEach(selections.data(), selections.size(), kth.data(), scratch);

    // The squares below each k-th in the fixed order, the blocks of all lags
    // read side by side (those of a block start at a multiple of 4, so that
    // its value i goes into lane i mod 4, as the square of its pair does);
    // then as many copies of the k-th as make up the kept ones (NaN is below
    // nothing).
    std::vector<PairSums> sums(selections.size());
    std::vector<std::size_t> below(selections.size(), 0);
    std::size_t longest = 0;
    for (const Selection& s : selections) {
        longest = std::max(longest, s.values->size());
    }
    double buffer[VALUE_BLOCK];
    for (std::size_t from = 0; from < longest; from += VALUE_BLOCK) {
        for (std::size_t s = 0; s < selections.size(); ++s) {
            const std::size_t size = selections[s].values->size();
            if (from < size) {
                const std::size_t to = std::min(size, from + VALUE_BLOCK);
                below[s] = below[s] + addBelow(selections[s].values->read(from, to, buffer), to - from, kth[s], sums[s]);
            }
        }
    }
    for (std::size_t s = 0; s < selections.size(); ++s) {
        // The plain mean square of all of them (as with `kept` 1), where
        // the selection's pass summed them.
        const std::size_t l = of[s];
        if (plain != nullptr) {
            plain[l] = meanSquare(sumsOfAll[l].sums, outliers[l], counts[l]);
        }
        double sum = sums[s].total();
        for (const double square : outliers[l]) {
            if (square < kth[s]) {
                sum = sum + square;
                below[s] = below[s] + 1;
            }
        }
        const std::size_t kept = selections[s].k;
        sum = sum + static_cast<double>(kept - below[s]) * kth[s];
        const double trimmed = sum / (static_cast<double>(kept) * trimming.moment);
        if (trimmed > 0.0) {
            results[l] = trimmed;
            continue;
        }
        // More neighbours are equal than the trimming keeps: the plain mean
        // square of all differences is what is left to go by.
        fellBack[l] = true;
        results[l] = plain != nullptr ? plain[l] : plainMeanSquareOf(squares[l], outliers[l], counts[l]);
    }
}

double trimmedMeanSquare(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                         std::int64_t lag, Trimming trimming, std::vector<double>& scratch, bool& fellBack)
{
    double result = 0.0;
    bool fell = false;
    trimmedMeanSquares(trace, breakpoints, &lag, 1, trimming, scratch, &result, &fell, nullptr);
    fellBack = fell;
    return result;
}

namespace {

// Steps too small to be found raise the lag-2 differences twice as often as
// the lag-1 ones, so they pose as a little correlation: this much of the
// estimate (of V_2 / V_1 - 1) is taken as theirs.
constexpr double CORRELATION_ALLOWANCE = 0.05;
// Where steps are known to be there, the excess V_2 - V_1 within the fit is
// taken for steps the fit missed only when it exceeds this many of its
// standard errors: the estimate within the fit is the better one otherwise
// (less variance).
constexpr double UNSEEN_EVIDENCE = 2.0;

// Whether the excess V_2 - V_1 within the fit comes from steps it missed
// rather than from correlated noise, where it is more than the allowance.
// Steps at least three samples apart raise V_3 by 3 s, so the third lag adds
// as much as the second did: V_3 - V_2 = V_2 - V_1. AR(1) noise of lag-1
// correlation rho has V_k = sigma^2 (1 - rho^k), so the third lag adds only
// rho times as much, and rho is V_2 / V_1 - 1. The data side with whichever
// is nearer: steps where V_3 - V_2 exceeds the midpoint (1 + rho) / 2 of
// the excess. (For independent noise V_3 - 2 V_2 + V_1 has the variance
// 6 sigma^4 / pairs, so the two part clearly once the excess is a few
// standard errors and rho not near 1.)
bool missedStepsRatherThanCorrelation(double first, double second, double third)
{
    const double excess = second - first;
    const double rho = excess / first;
    return third - second > excess * ((1.0 + rho) / 2.0);
}

// The standard errors by which the differences over all pairs must show
// dense steps before any fit has found one (denseStepsNoise).
constexpr double DENSE_STEPS_EVIDENCE = 3.0;

// Sigma from the differences of all pairs extrapolated to lag 0, 2 V_1 - V_2
// (none set aside), with no correlation; sigma 0 where that is not positive.
NoiseEstimate extrapolatedToLagZero(const PreparedTrace& trace, std::vector<double>& scratch)
{
    NoiseEstimate estimate;
    const std::vector<std::int64_t> none;
    const std::int64_t lags[2] = {1, 2};
    double meanSquares[2];
    bool unused[2];
    trimmedMeanSquares(trace, none, lags, 2, WITHIN_FIT, scratch, meanSquares, unused, nullptr);
    const double extrapolated = 2.0 * meanSquares[0] - meanSquares[1];
    if (extrapolated > 0.0) {
        estimate.sigma = std::sqrt(extrapolated);
        estimate.extrapolated = true;
    }
    return estimate;
}

// The lag-1 pairs within the segments whose samples both enter the fit.
std::int64_t pairsWithin(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints)
{
    const std::int64_t lag = 1;
    std::size_t pairs = 0;
    countPairsWithin(trace, breakpoints, &lag, 1, &pairs);
    return static_cast<std::int64_t>(pairs);
}

}  // namespace

double longRunFactor(double correlation)
{
    return (1.0 + correlation) / (1.0 - correlation);
}

NoiseEstimate differenceNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                              std::vector<double>& scratch, bool setAside, bool unseenSteps)
{
    // Within a fit, setAside trims as before it.
    const Trimming trimming = breakpoints.empty() || setAside ? BEFORE_FIT : WITHIN_FIT;
    NoiseEstimate estimate;
    bool unused = false;
    // Lags 1 and 2 in the same passes over z.
    const std::int64_t lags[2] = {1, 2};
    double meanSquares[2];
    bool fellBack[2];
    // The plain mean squares too where the excess of lag 2 within the fit
    // is asked for (below): the same passes give them.
    double plain[2];
    const bool excessWithinFit = unseenSteps && !breakpoints.empty();
    trimmedMeanSquares(trace, breakpoints, lags, 2, trimming, scratch, meanSquares, fellBack,
                       excessWithinFit ? plain : nullptr);
    const double first = meanSquares[0];
    const bool equalNeighbours = fellBack[0];
    if (!(first > 0.0)) {
        return estimate;  // constant, or too few samples
    }
    const double second = meanSquares[1];
    // Where most neighbours are equal, the differences left are the steps
    // and the jumps of the quantisation: no measure of a correlation.
    const bool measurable = second > 0.0 && !equalNeighbours;
    if (excessWithinFit && measurable) {
        // The excess V_2 - V_1 of the plain mean squares within the fit has
        // the variance 2 sigma^4 / pairs for any independent noise (the
        // squares cancel in the sum, the cross products are uncorrelated).
        // Beyond twice that standard error, and within the allowance, it
        // is the share of steps the fit missed, and the noise is taken from
        // the differences of all pairs instead, extrapolated to lag 0.
        const double plainFirst = plain[0];
        const double plainSecond = plain[1];
        const double excess = plainSecond - plainFirst;
        const double pairs = static_cast<double>(pairsWithin(trace, breakpoints));
        if (pairs > 0.0 && excess > UNSEEN_EVIDENCE * plainFirst * std::sqrt(2.0 / pairs) &&
            (second - first <= CORRELATION_ALLOWANCE * first ||
             missedStepsRatherThanCorrelation(
                 plainFirst, plainSecond, trimmedMeanSquare(trace, breakpoints, 3, WITHIN_FIT, scratch, unused)))) {
            const NoiseEstimate extrapolated = extrapolatedToLagZero(trace, scratch);
            if (extrapolated.extrapolated) {
                return weightShapeNoise(trace, {}, extrapolated);
            }
        }
    }
    double rho = measurable ? second / first - 1.0 : 0.0;
    rho = rho - CORRELATION_ALLOWANCE;
    rho = rho > 0.0 ? std::min(rho, MAX_CORRELATION) : 0.0;
    estimate.correlation = rho;
    estimate.sigma = std::sqrt(first / (1.0 - rho));
    return estimate;
}

NoiseEstimate denseStepsNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                              std::vector<double>& scratch)
{
    NoiseEstimate estimate;
    // The three lags in one pass over z.
    const std::int64_t lags[3] = {1, 2, 3};
    double meanSquares[3];
    bool unused[3];
    trimmedMeanSquares(trace, breakpoints, lags, 3, WITHIN_FIT, scratch, meanSquares, unused, nullptr);
    const double first = meanSquares[0];
    const double pairs = static_cast<double>(pairsWithin(trace, breakpoints));
    if (!(first > 0.0) || !(pairs > 0.0)) {
        return estimate;
    }
    const double second = meanSquares[1];
    const double third = meanSquares[2];
    // Steps at least three samples apart: V_k = sigma^2 + k s, each lag
    // adding s. AR(1) noise: the third lag adds rho times what the second
    // did. A smooth swing or trend: V_k - sigma^2 grows as k^2 at short
    // lags, the third adding 5/3 of the second; 4/3 lies between.
    // Independent noise gives V_2 - V_1 and V_3 - 2 V_2 + V_1 standard
    // errors of sigma^2 sqrt(2 / pairs) and sigma^2 sqrt(6 / pairs), and
    // V_1 is at least sigma^2.
    const double excess = second - first;
    const double rho = excess / first;
    const double added = third - second;
    if (excess > DENSE_STEPS_EVIDENCE * first * std::sqrt(2.0 / pairs) &&
        added - rho * excess > DENSE_STEPS_EVIDENCE * first * std::sqrt(6.0 / pairs) &&
        added < excess * (4.0 / 3.0)) {
        return weightShapeNoise(trace, {}, extrapolatedToLagZero(trace, scratch));
    }
    return estimate;
}

namespace {

// The standard errors by which the lag-1 products must part from what the
// estimate expects of them before the products replace it (weightShapeNoise).
constexpr double WEIGHT_SHAPE_EVIDENCE = 3.0;

// The weighted products of lag `lag`: U = sum w_j^2 u_j / sum w_j, u_j =
// (z_j - z_{j-lag})(z_j - z_{j+lag}), over the samples j whose partners lie
// in its segment, all three entering the fit; in `error` the standard error
// of U. The variance of the sum of x_j = w_j^2 u_j is at most 5/3 of the sum
// of the x_j^2 for independent noise: each has E[x_j^2] >= 3 w_j^4 s_j^4,
// and the covariances of neighbours, w_j^2 w_{j+lag}^2 s_j^2 s_{j+lag}^2
// (none beyond), add at most 2/3 of that; so the error errs on the large
// side, and steps, which raise the x_j^2, raise it too. `equal`: the
// weights of all those samples are equal. The outliers' samples come last.
struct WeightedProducts {
    double mean = 0.0;
    double error = 0.0;
    bool equal = true;
};

WeightedProducts weightedProducts(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                                  std::int64_t lag)
{
    const double* z = trace.z;
    const double* w = trace.weights.data();
    double sum = 0.0;
    double weight = 0.0;
    double squares = 0.0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0.0;
    for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
        const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        for (std::int64_t j = begin + lag; j + lag < end; ++j) {
            if (!(w[j - lag] > 0.0 && w[j] > 0.0 && w[j + lag] > 0.0)) {
                continue;
            }
            const double x = (w[j] * w[j]) * ((z[j] - z[j - lag]) * (z[j] - z[j + lag]));
            sum = sum + x;
            squares = squares + x * x;
            weight = weight + w[j];
            lowest = std::min(lowest, w[j]);
            highest = std::max(highest, w[j]);
        }
    }
    // Lone outliers left out of the fit count as if they stood at the bound
    // that made them ones (as for the differences): u_j at most the bound
    // squared, with the outlier's weight.
    const double outlierSquare = trace.outlierBound * trace.outlierBound;
    for (std::size_t m = 0; m < trace.outliers.size(); ++m) {
        const std::int64_t j = trace.outliers[m];
        if (j - lag < 0 || j + lag >= trace.count || !(w[j - lag] > 0.0 && w[j + lag] > 0.0) ||
            segmentOf(breakpoints, j - lag) != segmentOf(breakpoints, j + lag)) {
            continue;
        }
        const double a = trace.outlierWeights[m];
        const double x = (a * a) * std::min((z[j] - z[j - lag]) * (z[j] - z[j + lag]), outlierSquare);
        sum = sum + x;
        squares = squares + x * x;
        weight = weight + a;
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    WeightedProducts products;
    if (weight > 0.0) {
        products.mean = sum / weight;
        products.error = std::sqrt(squares * (5.0 / 3.0)) / weight;
        products.equal = !(lowest < highest);
    }
    return products;
}

}  // namespace

// The products against the estimate (noise_estimate.h).
NoiseEstimate weightShapeNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                               NoiseEstimate estimate)
{
    if (trace.weights.empty() || !(estimate.sigma > 0.0)) {
        return estimate;
    }
    const WeightedProducts first = weightedProducts(trace, breakpoints, 1);
    if (first.equal || !(first.mean > 0.0)) {
        return estimate;  // weights all equal (nothing off in their shape), or no triple
    }
    // AR(1) noise: U_1 = sigma^2 (1 - rho)^2.
    const double expected = estimate.sigma * estimate.sigma * (1.0 - estimate.correlation) * (1.0 - estimate.correlation);
    if (!(magnitude(first.mean - expected) > WEIGHT_SHAPE_EVIDENCE * first.error)) {
        return estimate;
    }
    // U_2 / U_1 = (1 + rho)^2; the allowance and the bound as for the
    // differences, and sigma^2 = U_1 / ((1 - rho) (1 - rho less the
    // allowance)), as the differences give it, V_1 / (1 - rho less the
    // allowance) with V_1 = sigma^2 (1 - rho): the same long-run variance.
    const WeightedProducts second = weightedProducts(trace, breakpoints, 2);
    const double ratio = second.mean / first.mean;
    const double measured = ratio > 0.0 ? std::min(std::sqrt(ratio) - 1.0, MAX_CORRELATION) : 0.0;
    double rho = measured - CORRELATION_ALLOWANCE;
    rho = rho > 0.0 ? std::min(rho, MAX_CORRELATION) : 0.0;
    NoiseEstimate products = estimate;
    products.correlation = rho;
    products.sigma = std::sqrt(first.mean / ((1.0 - measured) * (1.0 - rho)));
    return products;
}
