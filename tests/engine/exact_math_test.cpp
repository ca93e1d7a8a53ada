#include "exact_math.h"

#include <gtest/gtest.h>

#include <cmath>

// naturalLog against the platform's log (a reference here only: the engine
// must not call it), within two units in the last place, over the whole
// range of positive doubles.
TEST(NaturalLog, AgreesWithTheLogarithmToTwoUlps)
{
    const double values[] = {1.0, 2.0, 0.5, 3.0, 10.0, 100.0, 1e6, 2147483647.0, 0.7071067811865476,
                             1.4142135623730951, 1e-300, 1e300, 4.9e-324, 1.7976931348623157e308};
    for (const double x : values) {
        const double expected = std::log(x);
        const double got = naturalLog(x);
        EXPECT_NEAR(got, expected, 2.0 * std::fabs(std::nextafter(expected, 2.0 * expected) - expected) + 1e-300)
            << x;
    }
    EXPECT_EQ(naturalLog(1.0), 0.0);
    for (double x = 1.0; x < 1e8; x = x * 1.37) {
        EXPECT_NEAR(naturalLog(x), std::log(x), 4e-16 * std::fabs(std::log(x)) + 1e-16) << x;
    }
}

TEST(NearestPowerOfTwo, LeavesARatioWithinASquareRootOfTwo)
{
    for (const double x : {1.0, 0.7, 0.71, 1.41, 1.42, 3.0, 1e-300, 1e300, 5e-324}) {
        const int k = nearestPowerOfTwo(x);
        const double ratio = x / std::ldexp(1.0, k);
        EXPECT_GE(ratio, 0.70710678118654752) << x;
        EXPECT_LT(ratio, 1.41421356237309505) << x;
    }
}
