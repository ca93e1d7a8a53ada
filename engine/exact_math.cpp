// ln x = e ln 2 + ln m with x = m 2^e and m in [1/sqrt(2), sqrt(2)), and
// ln m = 2 atanh(t) = 2 (t + t^3/3 + t^5/5 + ...) with t = (m - 1)/(m + 1),
// |t| <= 0.1716: thirteen terms leave a truncation error below 1e-19.
// frexp and ldexp are exact, so the whole function is plain IEEE arithmetic.
#include "exact_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {
constexpr double SQRT_HALF = 0.70710678118654752440;
// ln 2 split so that e * LN2_HIGH is exact for every exponent e of a double.
constexpr double LN2_HIGH = 0.693147180369123816490;
constexpr double LN2_LOW = 1.90821492927058770002e-10;
}  // namespace

double naturalLog(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
    if (m < SQRT_HALF) {
        m = m * 2.0;
        e = e - 1;
    }
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    double series = 1.0 / 25.0;
    for (int k = 23; k >= 1; k -= 2) {
        series = 1.0 / k + t2 * series;
    }
    const double exponent = static_cast<double>(e);
    return exponent * LN2_HIGH + (exponent * LN2_LOW + 2.0 * t * series);
}

int nearestPowerOfTwo(double x)
{
    int e = 0;
    const double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
    return m < SQRT_HALF ? e - 1 : e;
}

double timesPowerOfTwo(double x, int k)
{
    // A product with an exact power of two rounds as ldexp does, and costs
    // far less; ldexp serves the exponents whose power is not a double.
    if (k >= -1022 && k <= 1023) {
        const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
        return x * std::bit_cast<double>(bits);
    }
    return std::ldexp(x, k);
}
