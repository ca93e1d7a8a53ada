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
