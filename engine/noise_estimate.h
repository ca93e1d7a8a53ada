// Noise of a trace, robust to steps, lone outliers, ties and correlation.
//
// Differences at lag k, d_j = (z_{j+k} - z_j) / sqrt(1/w_j + 1/w_{j+k}), do
// not see the levels, only the steps between j and j + k, which are few.
// Under AR(1) noise of variance sigma^2 and lag-1 correlation rho their
// variance is V_k = sigma^2 (1 - rho^k), so V_2 / V_1 = 1 + rho and
// sigma^2 = V_1 / (1 - rho) (a variogram estimate). Each V_k is a trimmed
// mean square: the largest squares (steps, outliers) are set aside and the
// mean of the rest is divided by its expectation for a normal variable
// truncated at the same quantile. Ties (quantised data, many d = 0) lower
// that mean only a little, unlike a median of |d|, which collapses.
//
// Before any fit, a fifth of the squares is set aside, since the steps are
// unknown. Once a fit exists, only differences within one of its segments
// count, and all of them, so that heavy-tailed noise keeps its true variance
// (the penalty must cover the large values it throws); lone outliers left out
// of the fit are left out here too. For noise known to have Gaussian tails,
// a fifth is set aside within the fit as well (`setAside`): where steps are
// dense, those the fit misses would otherwise count as noise.
//
// Steps the fit misses raise the differences within its segments, and its
// breakpoints, placed where the differences are largest, lower them: where
// steps are dense, the two do not cancel. Over all pairs, fit or no fit,
// steps at least two samples apart raise V_1 by s and V_2 by 2 s in
// expectation (s their mean square share per pair), so 2 V_1 - V_2 is sigma^2 of white
// noise whatever the steps, though with more variance than V_1 within a
// fit. Where the trace is known to have steps (`unseenSteps`) and the
// excess V_2 - V_1 within the fit is more than twice its standard error,
// and either within the correlation allowance or, beyond it, with a third
// lag that adds as much again (steps; correlated noise adds less and less
// with the lag), sigma is taken from that extrapolation (all pairs, none
// set aside), with no correlation.
//
// Before any fit the same can hold: where steps are dense (a step in one
// pair of fifteen, say), the fifth set aside does not hold all the pairs
// across them, so the noise comes out too large and correlated, and no
// window's candidate may reach the threshold it sets. Where the first fit
// found at most one step, denseStepsNoise asks whether the differences
// within it show such steps: an excess V_2 - V_1 beyond chance, and a third
// lag that adds more than correlation would, about as much as steps do,
// not the growing additions of a smooth swing; each test by three of its
// standard errors, so that step-free noise passes both about once in 10^6.
//
// Weights whose shape is off. The penalty and the step statistic see the
// noise through weighted means: a split between long segments lowers the
// weighted squares by about kappa = sum w_j (w_j s_j^2) / sum w_j (s_j^2 the
// true variance of sample j), which is sigma^2 where the weights are the
// inverse variances (w_j s_j^2 = sigma^2) or off from them by a constant
// factor. Weights off in shape (white noise under weights from 1/4 to 4,
// say) give a larger kappa, while the differences d_j / sqrt(1/w_j +
// 1/w_{j+k}) see a mean of w_j s_j^2 that leans to the small weights, the
// trimming lowers it more (a scale mixture has longer tails than the moment
// assumes), and lags 1 and 2 pair different weights, which poses as a
// correlation (alternating weights): a penalty too low, with false steps
// (most of all where a drift makes many small ones cheap), or too high.
// The product of a sample's two differences at lag k,
// u_j = (z_j - z_{j-k})(z_j - z_{j+k}), has the expectation s_j^2 for
// independent noise whatever the levels (steps at least 2k samples apart add
// to its variance, not to its mean), so U_1 = sum w_j^2 u_j / sum w_j is
// kappa (the weighted form of the lag-0 extrapolation 2 V_1 - V_2); AR(1)
// noise gives U_k = sigma^2 (1 - rho^k)^2, so U_2 / U_1 = (1 + rho)^2.
// Where the weights are not all equal and U_1 parts from what the estimate
// expects of it, sigma^2 (1 - rho)^2, by more than three of its standard
// errors, sigma and rho are taken from U_1 and U_2 (`weightShapeNoise`):
// matched weights pass that about once in 10^3, and then differ by little.
// Only within a fit (the analysis asks after each segmentation, and the
// estimates from all pairs ask themselves): before any fit the lone outliers
// are not known yet, and the products, which set nothing aside, would take
// them in whole (a fifth is set aside there); within a fit they count at
// the bound that made them outliers, as for the differences.
#ifndef ENGINE_NOISE_ESTIMATE_H
#define ENGINE_NOISE_ESTIMATE_H

#include "prepared_trace.h"

#include <cstdint>
#include <vector>

struct NoiseEstimate {
    double sigma = 0.0;        // standard deviation of a sample of weight 1
    double correlation = 0.0;  // lag-1 correlation of the noise, in [0, MAX_CORRELATION]
    bool extrapolated = false;  // sigma from all pairs extrapolated to lag 0: no fit moves it
};

// Correlations above this are taken as this: beyond it the noise is a trend
// rather than a noise, and no step could be told from it.
constexpr double MAX_CORRELATION = 0.9;

// The estimate from the differences of samples of the fit; `breakpoints`
// (ascending; empty before any fit) mark where differences stop counting;
// `setAside`: the largest fifth of the squares is set aside also within a
// fit; `unseenSteps`: where the differences within the fit show steps it
// missed, sigma from all pairs extrapolated to lag 0 (see above). `scratch` is reused memory.
NoiseEstimate differenceNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                              std::vector<double>& scratch, bool setAside = false, bool unseenSteps = false);

// Where the differences within the segments between `breakpoints` show
// dense steps (see above), sigma from all pairs extrapolated to lag 0, with
// no correlation; else sigma 0.
NoiseEstimate denseStepsNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                              std::vector<double>& scratch);

// The estimate from the weighted products U_1 and U_2 (see above) within
// the segments between `breakpoints`, where the weights are not all equal
// and U_1 parts from what the estimate expects of it; else as it is.
NoiseEstimate weightShapeNoise(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                               NoiseEstimate estimate);

// How much of the squares a trimmed mean square keeps, and the mean of a
// squared standard normal variable within the same lower quantile.
struct Trimming {
    double kept;    // fraction of the squares kept
    double moment;  // E[Z^2 | Z^2 within its `kept` quantile], Z standard normal
};
constexpr Trimming BEFORE_FIT{0.8, 0.437724594903639};

// Trimmed mean square of the lag-`lag` differences that stay within one
// segment (0 when there are none): the `kept` share of the smallest
// squares, over `moment`. With kept = 1, the plain mean square, a
// `fellBack` false. When the trimmed mean is 0 (more neighbours are equal
// than the trimming keeps), the plain mean square, and `fellBack` true.
//
// Each square is d^2 / (1/w_j + 1/w_{j+lag}) of a pair of samples that both
// enter the fit (d^2 / 2 without weights), then those with lone outliers.
// The k-th smallest square v is exact; the sum of the kept squares is the
// sum of those below v plus as many copies of v as make up k, in a fixed
// order: the square of the pair from sample j into running sum j mod 4
// (ascending j), the four added as (s0 + s1) + (s2 + s3), then the outliers'
// ones in turn. So the result is the same on every build and does not depend
// on how v was found. `squares` is reused memory (for the selection).
//
// The squares are formed as they are read, in each pass over them, from z
// and the weights, with the same operations each time: no array holds them.
double trimmedMeanSquare(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                         std::int64_t lag, Trimming trimming, std::vector<double>& squares, bool& fellBack);

// trimmedMeanSquare of each of `number` lags into results[l] and
// fellBack[l], the same doubles, in passes over z that serve all of them;
// and, where `plain` is not null, into plain[l] the plain mean square (that
// of kept = 1, moment 1), which the same passes give.
void trimmedMeanSquares(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                        const std::int64_t* lags, std::size_t number, Trimming trimming,
                        std::vector<double>& squares, double* results, bool* fellBack, double* plain = nullptr);

// Long-run variance over variance of AR(1) noise: (1 + rho) / (1 - rho).
double longRunFactor(double correlation);

#endif  // ENGINE_NOISE_ESTIMATE_H
