// The penalty per step, in two stages.
//
// A spurious step in white noise lowers the summed squares by the square of
// a statistic that is close to normal at each position; over n positions its
// largest square grows like 2 ln n. A penalty of 2 ln n (Yao 1988) is the
// classic consistent choice. Whether a trace has any step at all is decided
// with a stricter one, 2 ln n + 3 + 40 / sqrt(n): its small-sample terms keep
// the chance of any step in a step-free trace under 1 % also for short
// traces, where the noise itself is estimated from few samples (measured on
// seeded white noise: see docs/accuracy.md). Once that penalty has found a
// step, the question is no longer whether there are steps but where they are
// and how many, and the segmentation takes the classic 2 ln n: a trace of
// dense steps, many of them near the noise, loses most of those the stricter
// penalty would miss, while a false step costs the same few per cent of
// traces as it does the exact optimum with the true noise.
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

double segmentationPenalty(std::int64_t samples)
{
    const double n = static_cast<double>(samples < 3 ? 3 : samples);
    return 2.0 * naturalLog(n);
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
