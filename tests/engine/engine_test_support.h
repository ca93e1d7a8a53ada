// Seeded synthetic traces for the engine's tests.
#ifndef TESTS_ENGINE_TEST_SUPPORT_H
#define TESTS_ENGINE_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Levels that change by +-size at the given first samples of new levels,
// plus white noise of deviation `noise`.
inline std::vector<double> staircase(std::int64_t count, const std::vector<std::int64_t>& steps,
                                     double size, double noise, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::vector<double> x(static_cast<std::size_t>(count));
    double level = 0.0;
    std::size_t next = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (next < steps.size() && steps[next] == i) {
            level = level + ((next % 2 == 0) ? size : -size);
            next = next + 1;
        }
        x[static_cast<std::size_t>(i)] = level + noise * normal(random);
    }
    return x;
}

// Steps every `dwell` to 2 `dwell` samples, from `dwell` on.
inline std::vector<std::int64_t> stepsEvery(std::int64_t count, std::int64_t dwell, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> length(dwell, 2 * dwell);
    std::vector<std::int64_t> steps;
    for (std::int64_t p = length(random); p < count; p = p + length(random)) {
        steps.push_back(p);
    }
    return steps;
}

// Adds AR(1) noise of lag-1 correlation rho and variance 1 to x.
inline void addAr1Noise(std::vector<double>& x, double rho, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    double e = 0.0;
    for (double& value : x) {
        e = rho * e + std::sqrt(1.0 - rho * rho) * normal(random);
        value = value + e;
    }
}

#endif  // TESTS_ENGINE_TEST_SUPPORT_H
