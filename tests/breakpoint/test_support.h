// Helpers shared by the library tests: exact double comparison, guarded
// buffers and seeded random inputs.
#ifndef BREAKPOINT_TESTS_TEST_SUPPORT_H
#define BREAKPOINT_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "breakpoint.h"

namespace testsupport {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Inf = std::numeric_limits<double>::infinity();

// Fills every slot a routine must not touch.
inline constexpr std::int32_t GUARD = 0x5A5A5A5A;
inline constexpr double GUARD_DOUBLE = -12345.625;

// The same double: equal bits, except that every NaN matches every NaN.
// Unlike ==, 0.0 and -0.0 differ.
inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    std::uint64_t ua = 0;
    std::uint64_t ub = 0;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    return ua == ub;
}

inline std::string describe(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
    return text;
}

// Bit-for-bit comparison of two runs of doubles, naming the first mismatch.
inline ::testing::AssertionResult sameDoubles(std::span<const double> actual,
                                              std::span<const double> expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "sizes differ: " << actual.size() << " vs " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!sameDouble(actual[i], expected[i]))
            return ::testing::AssertionFailure()
                   << "position " << i << ": got " << describe(actual[i]) << ", expected "
                   << describe(expected[i]);
    return ::testing::AssertionSuccess();
}

// The entries of an index list, without its terminator.
inline std::vector<std::int32_t> entriesOf(const std::int32_t* list)
{
    std::vector<std::int32_t> entries;
    for (std::size_t i = 0; list[i] != LIST_END; ++i)
        entries.push_back(list[i]);
    return entries;
}

// An index list holding `entries`, closed by LIST_END.
inline std::vector<std::int32_t> listOf(std::vector<std::int32_t> entries)
{
    entries.push_back(LIST_END);
    return entries;
}

// `content` followed by GUARD up to `size` slots.
inline std::vector<std::int32_t> guarded(std::vector<std::int32_t> content, std::size_t size)
{
    content.resize(size, GUARD);
    return content;
}

// Seeded inputs. Every test that draws from it names its own seed, so a
// failure repeats exactly.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::int32_t integer(std::int32_t low, std::int32_t high)
    {
        return std::uniform_int_distribution<std::int32_t>(low, high)(engine_);
    }

    bool chance(double probability)
    {
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < probability;
    }

    double real(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(engine_);
    }

    // Whole numbers from low to high, as doubles: many ties, exact sums.
    std::vector<double> integers(std::size_t count, int low, int high)
    {
        std::vector<double> values(count);
        for (double& v : values)
            v = integer(low, high);
        return values;
    }

    // A signal of one of several kinds: small integers (ties), reals of a
    // random scale, piecewise-constant steps with noise, plateaus of inexact
    // decimals (ties that only rounding breaks), all zero, or any of these
    // with NaN and infinite samples sprinkled in. Zeros are sometimes -0.0.
    std::vector<double> signal(std::size_t count)
    {
        std::vector<double> x(count);
        switch (integer(0, 4)) {
        case 0:
            x = integers(count, -3, 3);
            break;
        case 1: {
            const double scale = std::pow(10.0, integer(-3, 6));
            for (double& v : x)
                v = real(-scale, scale);
            break;
        }
        case 2: {
            double level = 0.0;
            for (double& v : x) {
                if (chance(0.15))
                    level = integer(-20, 20) * 100.0;
                v = level + real(-30.0, 30.0);
            }
            break;
        }
        case 3: {
            const double levels[] = {0.1, 0.3, 0.7, 1.0 / 3.0, 2.2, -0.6};
            double level = levels[0];
            for (double& v : x) {
                if (chance(0.25))
                    level = levels[integer(0, 5)];
                v = level;
            }
            break;
        }
        default:
            break;  // all zero
        }
        if (chance(0.3))
            flipZeros(x);
        if (chance(0.2))
            sprinkleNonFinite(x);
        return x;
    }

    // Weights of mixed sign and size, some exactly zero.
    std::vector<double> weights(std::size_t count)
    {
        std::vector<double> w(count);
        const bool whole = chance(0.5);
        for (double& v : w) {
            if (chance(0.15))
                v = 0.0;
            else
                v = whole ? integer(-3, 5) : real(-1.0, 3.0);
        }
        if (chance(0.3))
            flipZeros(w);
        if (chance(0.1))
            sprinkleNonFinite(w);
        return w;
    }

    // A strictly ascending list of positions from `low` to `high`, dense or
    // sparse, closed by LIST_END.
    std::vector<std::int32_t> ascendingList(std::int32_t low, std::int32_t high)
    {
        std::vector<std::int32_t> list;
        const double density = real(0.0, 1.0);
        for (std::int32_t v = low; v <= high; ++v)
            if (chance(density))
                list.push_back(v);
        list.push_back(LIST_END);
        return list;
    }

private:
    // Turns about half of the zeros into -0.0.
    void flipZeros(std::vector<double>& values)
    {
        for (double& v : values)
            if (v == 0.0 && chance(0.5))
                v = -0.0;
    }

    void sprinkleNonFinite(std::vector<double>& values)
    {
        if (values.empty())
            return;
        const double kinds[] = {NaN, Inf, -Inf};
        const int sprinkles = integer(1, 2);
        for (int k = 0; k < sprinkles; ++k)
            values[integer(0, static_cast<std::int32_t>(values.size()) - 1)] = kinds[integer(0, 2)];
    }

    std::mt19937_64 engine_;
};

}  // namespace testsupport

#endif  // BREAKPOINT_TESTS_TEST_SUPPORT_H
