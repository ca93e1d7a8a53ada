#include "breakpoint.h"

#include <cmath>

namespace {

// Mirror reflection about the half-sample point beyond either end. Positions
// are formed in 64 bits so that no count up to INT32_MAX overflows.
inline std::int64_t reflectHigh(std::int64_t d, std::int64_t count)
{
    return d >= count ? 2 * count - 1 - d : d;
}

inline std::int64_t reflectLow(std::int64_t e)
{
    return e < 0 ? -e - 1 : e;
}

void unweighted(const double* x, std::int64_t count, std::int64_t n, double* s)
{
    // The running difference of window sums is kept unscaled; each stored
    // value is that difference divided by sqrt(2n), exactly the doubles of a
    // separate division pass after the whole scan.
    const double q = std::sqrt(static_cast<double>(2 * n));
    double difference = 0.0;
    for (std::int64_t i = 1; i < count; ++i) {
        const std::int64_t d = reflectHigh(i + n - 1, count);
        const std::int64_t e = reflectLow(i - n - 1);
        difference = ((difference + x[d]) + x[e]) - 2.0 * x[i - 1];
        s[i] = difference / q;
    }
}

void weighted(const double* x, const double* w, std::int64_t count, std::int64_t n, double* s)
{
    double rightWeight = 0.0;
    double rightSum = 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        rightWeight = rightWeight + w[k];
        rightSum = rightSum + w[k] * x[k];
    }
    double leftWeight = rightWeight;
    double negatedLeftSum = -rightSum;

    const double scale = std::sqrt(static_cast<double>(n / 2));
    for (std::int64_t i = 1; i < count; ++i) {
        const std::int64_t d = reflectHigh(i + n - 1, count);
        const std::int64_t e = reflectLow(i - n - 1);
        const double moving = x[i - 1] * w[i - 1];
        negatedLeftSum = negatedLeftSum + (x[e] * w[e] - moving);
        rightSum = rightSum + (x[d] * w[d] - moving);
        leftWeight = leftWeight + (w[i - 1] - w[e]);
        rightWeight = rightWeight + (w[d] - w[i - 1]);
        s[i] = (negatedLeftSum / leftWeight + rightSum / rightWeight) * scale;
    }
}

}  // namespace

int stepStatistic(const double* signal, const double* weights, std::int32_t count,
                  std::int32_t window, double* statistic)
{
    if (window > count)
        return STATUS_WINDOW_TOO_LONG;
    statistic[0] = 0.0;
    if (weights == nullptr)
        unweighted(signal, count, window, statistic);
    else
        weighted(signal, weights, count, window, statistic);
    return 0;
}
