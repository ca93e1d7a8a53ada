// The penalty per step, in two stages.
//
// A spurious step in white noise lowers the summed squares by the square of
// a statistic that is close to normal at each position; over n positions its
// largest square grows like 2 ln n. A penalty of 2 ln n (Yao 1988) is the
// classic consistent choice. Whether a trace has any step at all is decided
// with a stricter one, 2 ln n + 3 + 40 / sqrt(n): its small-sample terms keep
// the chance of any step in a step-free trace under 1 % also for short
// traces, where the noise itself is estimated from few samples (measured on
// seeded white noise: see docs/accuracy.md). Once that penalty has found k
// steps, the question is no longer whether there are steps but where they are
// and how many, and the segmentation takes a lower one: the chance of a
// false step beyond a penalty p falls like exp(-p / 2), so at p - 2 ln k the
// false steps stay in the proportion to the k true ones that p keeps to a
// single one; never below the classic 2 ln n. A trace of dense steps, many
// of them near the noise, thus finds most of those the stricter penalty
// would miss (2 ln n from a few steps on), while a short trace with two or
// three steps gains few false ones.
//
// Below 2 ln n: where the steps near the noise are dense, each one they
// hold lowers the summed squares by about as much as the penalty, and the
// segmentation descends further from the default penalty p0, by levels
// 2 ln 2 apart, as far as the steps each adds are steps. The noise alone
// adds few: p0 keeps the chance of any false step in a step-free trace
// under 1 %, and that chance doubles with each 2 ln 2 off the penalty (it
// falls like exp(-p / 2)), so at p0 - 2 j ln 2 the false steps number
// about F_j = 0.01 2^j, and levels i to j add some F_j - F_i of them.
// Steps from level i to j stand where they are at least four times as many,
// beyond three Poisson deviations and two steps (so that a few steps, as a
// trace of large steps gains now and then, never make a level stand): at
// least three in four of the steps added are then steps (by that bound).
// The segmentation's own penalty (above) is the first stop: only where the
// steps it added to those of p0 stand so, counted to the level just below
// it, is the level below it tried, and then the next, while each stands.
// The descent stops at the first level that does not stand. On the seeded
// white-noise scenarios of docs/accuracy.md it moves only the rows of dense
// steps near the noise, where the exact optimum at 2 ln n finds a fraction
// of them: 1 and 2 sigma every 10 to 20 samples, F1 0.27 -> 0.43 and
// 0.70 -> 0.90 (precision 0.65 -> 0.39 and 0.89 -> 0.91), 1 sigma every 24
// to 48 samples 0.34 -> 0.43 (seed sets 1-4: 0.43-0.45, 0.89-0.90 and
// 0.46-0.48); on traces of larger or sparser steps it stops at the first
// stop, and step-free traces never reach it.
//
// Segments of l samples pay W / l^2 penalties more (optimal_partition.h), so
// that heavy-tailed noise does not make short pulses out of pairs of large
// values. How heavy the tails are shows in the lone outliers (outliers.h):
// Gaussian noise throws one beyond their bound less than once in 10^4
// samples, Student-t noise of 5 or 3 degrees of freedom about 2 or 6 in 1000
// (seeded traces of 10^4 samples). With r lone outliers per 1000 samples,
// tail = min(1, r): the first stage charges W = 16 (1 + 3 tail), which keeps
// pairs of large t-noise values from posing as pulses in step-free traces,
// and the second W = 1 + 15 tail. For Gaussian noise that is 1: a short
// pulse pays almost only its two penalties, as in the exact optimum, and a
// single sample at either end of the trace (one step) pays two, as one
// inside it does.
//
// Gaussian noise itself throws a lone outlier now and then: on seeded white
// noise, one in 2 to 3 % of the traces of 10^3 or 10^4 samples (2000 and
// 600 traces) and in 8 of 100 traces of 10^5, one of which had two. Where
// the trace is known to have steps, the first lone outlier is therefore no
// evidence of heavy tails: the second stage (its W, and what it keeps for
// Gaussian tails: the noise set aside within the fit, the descent) counts
// the lone outliers after the first. With one, a trace of dense steps near
// the noise thus still descends (1 sigma every 24-48 samples, F1 on seed
// sets 0-2 0.432 -> 0.440, 0.472 -> 0.494, 0.462 -> 0.482; 2 sigma every
// 10-20 on set 4 0.889 -> 0.898; no other row of docs/accuracy.md moves).
// The first stage, which decides whether there are steps at all, counts
// every one: a lone extreme value is where a false step is likeliest, and
// the 1 % bound on step-free traces was set with it.
#include "penalty.h"

#include "exact_math.h"

#include <algorithm>
#include <cmath>

double defaultPenalty(std::int64_t samples)
{
    const double n = static_cast<double>(samples < 3 ? 3 : samples);
    return 2.0 * naturalLog(n) + 3.0 + 40.0 / std::sqrt(n);
}

double segmentationPenalty(double penalty, std::int64_t samples, std::size_t steps)
{
    const double n = static_cast<double>(samples < 3 ? 3 : samples);
    const double lower = penalty - 2.0 * naturalLog(static_cast<double>(steps < 1 ? 1 : steps));
    return std::min(penalty, std::max(2.0 * naturalLog(n), lower));
}

double noiseTail(std::size_t outliers, std::int64_t samples)
{
    if (samples <= 0) {
        return 0.0;
    }
    return std::min(1.0, 1000.0 * static_cast<double>(outliers) / static_cast<double>(samples));
}

double noiseTailWhere(std::size_t outliers, std::int64_t samples)
{
    return noiseTail(outliers > 0 ? outliers - 1 : 0, samples);
}

double shortWeightWhether(double tail)
{
    return 16.0 * (1.0 + 3.0 * tail);
}

double shortWeightWhere(double tail)
{
    return 1.0 + 15.0 * tail;
}

double candidateThreshold(double penalty)
{
    // The step's peak statistic at the best window of the ladder carries at
    // least a third of the drop in summed squares it brings (a half for
    // segments of equal length).
    return std::sqrt(penalty / 3.0);
}

namespace {

constexpr double LN2 = 0.6931471805599453;
constexpr double FALSE_STEPS_AT_DEFAULT = 0.01;
constexpr double STEPS_PER_FALSE = 4.0;
constexpr double POISSON_DEVIATIONS = 3.0;
constexpr double FEWEST_ADDED = 2.0;

}  // namespace

double descentPenalty(double defaultPenalty, int level)
{
    return defaultPenalty - 2.0 * LN2 * static_cast<double>(level);
}

int firstDescentLevel(double defaultPenalty, double penalty)
{
    int level = 1;
    while (!(descentPenalty(defaultPenalty, level) < penalty)) {
        level = level + 1;
    }
    return level;
}

bool descentHolds(std::size_t added, int from, int to)
{
    // F_to - F_from = 0.01 (2^to - 2^from).
    double high = FALSE_STEPS_AT_DEFAULT;
    double low = FALSE_STEPS_AT_DEFAULT;
    for (int j = 0; j < to; ++j) {
        high = 2.0 * high;
        low = j < from ? 2.0 * low : low;
    }
    const double falseSteps = high - low;
    return static_cast<double>(added) >=
           STEPS_PER_FALSE * falseSteps + POISSON_DEVIATIONS * std::sqrt(falseSteps) + FEWEST_ADDED;
}
