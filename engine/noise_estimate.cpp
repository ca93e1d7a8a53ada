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

// Trimmed mean square of the lag-`lag` differences that stay within one
// segment; 0 when there are none.
double trimmedMeanSquare(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                         std::int64_t lag, Trimming trimming, std::vector<double>& squares)
{
    squares.clear();
    std::size_t kept = 0;  // without trimming: the count and sum of the squares
    double sum = 0.0;
    std::size_t next = 0;  // first breakpoint after j
    std::size_t outlierAtJ = 0;
    std::size_t outlierAtLag = 0;
    // The weight a sample has for the noise: outliers keep theirs.
    bool outlier = false;
    auto noiseWeight = [&](std::int64_t j, std::size_t& cursor) {
        while (cursor < trace.outliers.size() && trace.outliers[cursor] < j) {
            cursor = cursor + 1;
        }
        if (cursor < trace.outliers.size() && trace.outliers[cursor] == j) {
            outlier = true;
            return trace.outlierWeights[cursor];
        }
        return trace.weight(j);
    };
    // A difference with an outlier counts as if the outlier stood just at
    // the bound that made it one: heavy-tailed noise keeps the weight of its
    // large values, a wild spike does not swamp the estimate.
    const double outlierSquare = trace.outlierBound * trace.outlierBound / 2.0;
    for (std::int64_t j = 0; j + lag < trace.count; ++j) {
        while (next < breakpoints.size() && breakpoints[next] <= j) {
            next = next + 1;
        }
        outlier = false;
        const double a = noiseWeight(j, outlierAtJ);
        const double b = noiseWeight(j + lag, outlierAtLag);
        if (next < breakpoints.size() && breakpoints[next] <= j + lag) {
            continue;  // a fitted step lies between j and j + lag
        }
        if (!(a > 0.0) || !(b > 0.0)) {
            continue;
        }
        const double difference = trace.z[j + lag] - trace.z[j];
        const double d = trace.weights.empty() ? difference / std::sqrt(2.0)
                                               : difference / std::sqrt(1.0 / a + 1.0 / b);
        const double square = outlier ? std::min(d * d, outlierSquare) : d * d;
        if (trimming.kept < 1.0) {
            squares.push_back(square);
        } else {
            kept = kept + 1;
            sum = sum + square;
        }
    }
    if (trimming.kept >= 1.0) {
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
                              std::vector<double>& scratch)
{
    const Trimming trimming = breakpoints.empty() ? BEFORE_FIT : WITHIN_FIT;
    NoiseEstimate estimate;
    const double first = trimmedMeanSquare(trace, breakpoints, 1, trimming, scratch);
    if (!(first > 0.0)) {
        return estimate;  // constant, or too few samples
    }
    const double second = trimmedMeanSquare(trace, breakpoints, 2, trimming, scratch);
    double rho = second > 0.0 ? second / first - 1.0 : 0.0;
    rho = rho - CORRELATION_ALLOWANCE;
    rho = rho > 0.0 ? std::min(rho, MAX_CORRELATION) : 0.0;
    estimate.correlation = rho;
    estimate.sigma = std::sqrt(first / (1.0 - rho));
    return estimate;
}
