// The step statistic against two independent computations on random input:
// a plain transcription of its running-sum steps (bit for bit), and window
// sums formed directly from the mirrored signal in exact integer arithmetic.
#include "test_support.h"

namespace {

using namespace testsupport;

std::int64_t mirror(std::int64_t j, std::int64_t count)
{
    if (j < 0)
        return -j - 1;
    if (j >= count)
        return 2 * count - 1 - j;
    return j;
}

// Running sums exactly as the steps give them: the unweighted form keeps the
// unscaled difference of window sums and divides in a separate final pass;
// the weighted form carries its four sums from position to position.
std::vector<double> stepsStatistic(const std::vector<double>& x, const std::vector<double>* weights,
                                   std::int64_t n)
{
    const std::int64_t count = static_cast<std::int64_t>(x.size());
    std::vector<double> s(x.size());
    s[0] = 0.0;
    if (weights == nullptr) {
        for (std::int64_t i = 1; i < count; ++i) {
            const std::int64_t d = mirror(i + n - 1, count);
            const std::int64_t e = mirror(i - n - 1, count);
            s[i] = ((s[i - 1] + x[d]) + x[e]) - 2.0 * x[i - 1];
        }
        const double q = std::sqrt(static_cast<double>(2 * n));
        for (std::int64_t i = 1; i < count; ++i)
            s[i] = s[i] / q;
        return s;
    }
    const std::vector<double>& w = *weights;
    double rightWeight = 0.0;
    double rightSum = 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        rightWeight = rightWeight + w[k];
        rightSum = rightSum + w[k] * x[k];
    }
    double leftWeight = rightWeight;
    double negatedLeftSum = -rightSum;
    for (std::int64_t i = 1; i < count; ++i) {
        const std::int64_t d = mirror(i + n - 1, count);
        const std::int64_t e = mirror(i - n - 1, count);
        negatedLeftSum = negatedLeftSum + (x[e] * w[e] - x[i - 1] * w[i - 1]);
        rightSum = rightSum + (x[d] * w[d] - x[i - 1] * w[i - 1]);
        leftWeight = leftWeight + (w[i - 1] - w[e]);
        rightWeight = rightWeight + (w[d] - w[i - 1]);
        s[i] = (negatedLeftSum / leftWeight + rightSum / rightWeight) * std::sqrt(static_cast<double>(n / 2));
    }
    return s;
}

std::vector<double> libraryStatistic(const std::vector<double>& x, const std::vector<double>* weights,
                                     std::int32_t n)
{
    std::vector<double> s(x.size(), GUARD_DOUBLE);
    const int status = stepStatistic(x.data(), weights ? weights->data() : nullptr,
                                     static_cast<std::int32_t>(x.size()), n, s.data());
    EXPECT_EQ(status, 0);
    return s;
}

TEST(StepStatisticReference, MatchesTheRunningSumStepsBitForBit)
{
    Random random(20240611);
    for (int trial = 0; trial < 4000; ++trial) {
        const std::int32_t count = random.chance(0.1) ? random.integer(1, 3) : random.integer(1, 90);
        const std::int32_t window = random.chance(0.1) ? count : random.integer(0, count);
        const std::vector<double> x = random.signal(count);
        const std::vector<double> w = random.weights(count);
        const std::vector<double>* weights = random.chance(0.5) ? &w : nullptr;
        SCOPED_TRACE("trial " + std::to_string(trial) + ", count " + std::to_string(count) +
                     ", window " + std::to_string(window) + (weights ? ", weighted" : ""));
        ASSERT_TRUE(sameDoubles(libraryStatistic(x, weights, window), stepsStatistic(x, weights, window)));
    }
}

// On whole samples and weights every running sum is exact, so the result is
// the direct window sums put through the final formula. Unweighted the zero
// results are +0.0 too; weighted the sign of a zero sum depends on its path,
// so zeros of either sign match there.
TEST(StepStatisticReference, MatchesDirectWindowSumsOnWholeNumbers)
{
    Random random(77);
    for (int trial = 0; trial < 1500; ++trial) {
        const std::int64_t count = random.integer(1, 60);
        const std::int32_t n = random.integer(0, static_cast<std::int32_t>(count));
        const std::vector<double> x = random.integers(count, -1000, 1000);
        const bool weighted = random.chance(0.5);
        const std::vector<double> w = weighted ? random.integers(count, -3, 5) : std::vector<double>(count, 1.0);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", count " + std::to_string(count) +
                     ", window " + std::to_string(n) + (weighted ? ", weighted" : ""));

        std::vector<double> expected(count, 0.0);
        for (std::int64_t i = 1; i < count; ++i) {
            std::int64_t rightSum = 0, leftSum = 0, rightWeight = 0, leftWeight = 0;
            for (std::int64_t k = 0; k < n; ++k) {
                const std::int64_t r = mirror(i + k, count);
                const std::int64_t l = mirror(i - n + k, count);
                rightSum += static_cast<std::int64_t>(w[r] * x[r]);
                leftSum += static_cast<std::int64_t>(w[l] * x[l]);
                rightWeight += static_cast<std::int64_t>(w[r]);
                leftWeight += static_cast<std::int64_t>(w[l]);
            }
            if (weighted)
                expected[i] = (static_cast<double>(-leftSum) / static_cast<double>(leftWeight) +
                               static_cast<double>(rightSum) / static_cast<double>(rightWeight)) *
                              std::sqrt(static_cast<double>(n / 2));
            else
                expected[i] = static_cast<double>(rightSum - leftSum) / std::sqrt(static_cast<double>(2 * n));
        }

        const std::vector<double> actual = libraryStatistic(x, weighted ? &w : nullptr, n);
        if (!weighted) {
            ASSERT_TRUE(sameDoubles(actual, expected));
            continue;
        }
        for (std::int64_t i = 0; i < count; ++i)
            ASSERT_TRUE(actual[i] == expected[i] || sameDouble(actual[i], expected[i]))
                << "position " << i << ": got " << describe(actual[i]) << ", expected "
                << describe(expected[i]);
    }
}

}  // namespace
