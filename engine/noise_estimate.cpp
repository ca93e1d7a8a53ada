#include "noise_estimate.h"

#include <algorithm>
#include <cmath>

namespace {

struct Trimming {
    double kept;    // fraction of the squares kept
    double moment;  // E[Z^2 | Z^2 within its `kept` quantile], Z standard normal
};
constexpr Trimming BEFORE_FIT{0.8, 0.437724594903639};
constexpr Trimming WITHIN_FIT{1.0, 1.0};

// The segment of sample j: the number of breakpoints at or before it.
std::size_t segmentOf(const std::vector<std::int64_t>& breakpoints, std::int64_t j)
{
    return static_cast<std::size_t>(std::upper_bound(breakpoints.begin(), breakpoints.end(), j) -
                                    breakpoints.begin());
}

// Trimmed mean square of the lag-`lag` differences that stay within one
// segment; 0 when there are none.
double trimmedMeanSquare(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                         std::int64_t lag, Trimming trimming, std::vector<double>& squares,
                         bool& fellBack)
{
    fellBack = false;
    squares.clear();
    const bool trims = trimming.kept < 1.0;
    std::size_t kept = 0;  // without trimming: the count and sum of the squares
    double sum = 0.0;
    // Segment by segment, the pairs of samples that both enter the fit.
    for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
        const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        if (trace.weights.empty()) {
            double part = 0.0;  // of the squared differences, halved at the end
            for (std::int64_t j = begin; j + lag < end; ++j) {
                const double difference = trace.z[j + lag] - trace.z[j];
                if (trims) {
                    squares.push_back(0.5 * (difference * difference));
                } else {
                    part = part + difference * difference;
                }
            }
            sum = sum + 0.5 * part;
            kept = kept + static_cast<std::size_t>(end - begin > lag ? end - begin - lag : 0);
            continue;
        }
        for (std::int64_t j = begin; j + lag < end; ++j) {
            const double a = trace.weights[j];
            const double b = trace.weights[j + lag];
            if (!(a > 0.0) || !(b > 0.0)) {
                continue;
            }
            const double difference = trace.z[j + lag] - trace.z[j];
            const double square = difference * difference / (1.0 / a + 1.0 / b);
            if (trims) {
                squares.push_back(square);
            } else {
                kept = kept + 1;
                sum = sum + square;
            }
        }
    }
    // Lone outliers, left out of the fit, still count for the noise: a
    // difference with one counts as if the outlier stood just at the bound
    // that made it one, so heavy-tailed noise keeps the weight of its large
    // values and a wild spike does not swamp the estimate.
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
            const double square = std::min(difference * difference / (1.0 / a + 1.0 / b), outlierSquare);
            if (trims) {
                squares.push_back(square);
            } else {
                kept = kept + 1;
                sum = sum + square;
            }
        }
    }
    if (!trims) {
        return kept > 0 ? sum / (static_cast<double>(kept) * trimming.moment) : 0.0;
    }
    if (squares.empty()) {
        return 0.0;
    }
    kept = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(trimming.kept * static_cast<double>(squares.size()))));
    std::nth_element(squares.begin(), squares.begin() + (kept - 1), squares.end());
    for (std::size_t k = 0; k < kept; ++k) {
        sum = sum + squares[k];
    }
    const double trimmed = sum / (static_cast<double>(kept) * trimming.moment);
    if (trimmed > 0.0) {
        return trimmed;
    }
    // More neighbours are equal than the trimming keeps: the plain mean
    // square of all differences is what is left to go by.
    double all = 0.0;
    for (const double square : squares) {
        all = all + square;
    }
    fellBack = true;
    return all / static_cast<double>(squares.size());
}

// Steps too small to be found raise the lag-2 differences twice as often as
// the lag-1 ones, so they pose as a little correlation: this much of the
// estimate is taken as theirs.
constexpr double CORRELATION_ALLOWANCE = 0.05;

}  // namespace

double longRunFactor(double correlation)
{
    return (1.0 + correlation) / (1.0 - correlation);
}

NoiseEstimate differenceNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                              std::vector<double>& scratch, bool setAside)
{
    // Within a fit, setAside trims as before it.
    const Trimming trimming = breakpoints.empty() || setAside ? BEFORE_FIT : WITHIN_FIT;
    NoiseEstimate estimate;
    bool equalNeighbours = false;
    bool unused = false;
    const double first = trimmedMeanSquare(trace, breakpoints, 1, trimming, scratch, equalNeighbours);
    if (!(first > 0.0)) {
        return estimate;  // constant, or too few samples
    }
    const double second = trimmedMeanSquare(trace, breakpoints, 2, trimming, scratch, unused);
    // Where most neighbours are equal, the differences left are the steps
    // and the jumps of the quantisation: no measure of a correlation.
    double rho = second > 0.0 && !equalNeighbours ? second / first - 1.0 : 0.0;
    rho = rho - CORRELATION_ALLOWANCE;
    rho = rho > 0.0 ? std::min(rho, MAX_CORRELATION) : 0.0;
    estimate.correlation = rho;
    estimate.sigma = std::sqrt(first / (1.0 - rho));
    return estimate;
}
