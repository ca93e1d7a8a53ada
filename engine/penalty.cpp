// A spurious step in white noise lowers the summed squares by the square of
// a statistic that is close to normal at each position; over n positions its
// largest square grows like 2 ln n. A penalty of 2 ln n (Yao 1988) is the
// classic consistent choice; the small-sample terms keep the chance of any
// step in a step-free trace under 1 % also for short traces, where the noise
// itself is estimated from few samples (measured on seeded white noise: see
// docs/accuracy.md).
#include "penalty.h"

#include "exact_math.h"

#include <cmath>

double defaultPenalty(std::int64_t samples)
{
    const double n = static_cast<double>(samples < 3 ? 3 : samples);
    return 2.0 * naturalLog(n) + 3.0 + 40.0 / std::sqrt(n);
}

double candidateThreshold(double penalty)
{
    // The step's peak statistic at the best window of the ladder carries at
    // least a third of the drop in summed squares it brings (a half for
    // segments of equal length).
    return std::sqrt(penalty / 3.0);
}
