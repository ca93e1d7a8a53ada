/*
 * Computes the step statistic, plain and weighted, on signals whose ends are already extended by
 * mirroring, and streams bytes between buffers. Both statistic loops take pointers to sample 0
 * inside padded arrays and reach from -window to count + window - 2, so mirrorPadded must have
 * been given a pad of at least window.
 */
#include "floors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench {

std::vector<double> mirrorPadded(const std::vector<double>& values, std::int64_t pad)
{
    const auto count = static_cast<std::int64_t>(values.size());
    std::vector<double> padded(count + 2 * pad);
    for (std::int64_t j = -pad; j < count + pad; ++j) {
        // The edge sample is repeated: samples 0 to 4 with a pad of 2 become 1 0 0 1 2 3 4 4 3.
        // The right end is reflected once, so pad must not exceed the count.
        std::int64_t k = j < 0 ? -j - 1 : j;
        k = k >= count ? 2 * count - 1 - k : k;
        padded[pad + j] = values[k];
    }
    return padded;
}

double unweightedChain(const double* padded, std::int64_t count, std::int64_t window)
{
    // Mirroring makes the windows left and right of sample 0 equal, so their difference starts at
    // zero.
    double difference = 0.0;
    for (std::int64_t i = 1; i < count; ++i)
        difference = ((difference + padded[i + window - 1]) + padded[i - window - 1]) - 2.0 * padded[i - 1];
    return difference;
}

void weightedLoop(const double* x, const double* w, std::int64_t count, std::int64_t window,
                  double* statistic)
{
    double rightWeight = 0.0;
    double rightSum = 0.0;
    for (std::int64_t k = 0; k < window; ++k) {
        rightWeight = rightWeight + w[k];
        rightSum = rightSum + w[k] * x[k];
    }
    double leftWeight = rightWeight;
    double negatedLeftSum = -rightSum;
    const double scale = std::sqrt(static_cast<double>(window / 2));
    statistic[0] = 0.0;
    for (std::int64_t i = 1; i < count; ++i) {
        const std::int64_t d = i + window - 1;
        const std::int64_t e = i - window - 1;
        // Sample i - 1 leaves the right window and joins the left one, so one product updates both
        // sums.
        const double moving = x[i - 1] * w[i - 1];
        negatedLeftSum = negatedLeftSum + (x[e] * w[e] - moving);
        rightSum = rightSum + (x[d] * w[d] - moving);
        leftWeight = leftWeight + (w[i - 1] - w[e]);
        rightWeight = rightWeight + (w[d] - w[i - 1]);
        statistic[i] = (negatedLeftSum / leftWeight + rightSum / rightWeight) * scale;
    }
}

std::uint64_t streamBytes(const std::byte* source, std::int64_t readBytes, std::byte* destination,
                          std::int64_t writeBytes)
{
    const std::int64_t copied = std::min(readBytes, writeBytes);
    std::memcpy(destination, source, static_cast<std::size_t>(copied));
    std::memset(destination + copied, 0, static_cast<std::size_t>(writeBytes - copied));

    // Words summed in eight independent lanes so that the loop vectorises.
    const std::int64_t words = (readBytes - copied) / 8;
    std::uint64_t lanes[8] = {};
    std::int64_t k = 0;
    for (; k + 8 <= words; k += 8)
        for (int lane = 0; lane < 8; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, source + copied + 8 * (k + lane), 8);
            lanes[lane] += word;
        }
    std::uint64_t sum = 0;
    for (std::uint64_t lane : lanes)
        sum += lane;
    // The lanes took whole 64-byte blocks: of 150 bytes left after the copy they summed 128, and
    // the last 22 are added singly.
    for (std::int64_t t = copied + 8 * k; t < readBytes; ++t)
        sum += static_cast<std::uint64_t>(source[t]);
    return sum;
}

}  // namespace bench
