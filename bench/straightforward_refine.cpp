/*
 * Moves each breakpoint by at most one sample, to the split whose two segments deviate least from
 * their own means. The list is copied, then refined in place from left to right, with both helpers
 * rescanning the segments for each candidate. Breakpoints must ascend strictly and lie strictly
 * inside the signal, so that no segment starts out empty.
 */
#include "straightforward_refine.h"

#include "breakpoint.h"

namespace bench {

namespace {

double mean(const double* x, std::int64_t first, std::int64_t end)
{
    double sum = 0.0;
    for (std::int64_t t = first; t < end; ++t)
        sum = sum + x[t];
    return sum / static_cast<double>(end - first);
}

double squaredDeviation(const double* x, std::int64_t first, std::int64_t end, double centre)
{
    double sum = 0.0;
    for (std::int64_t t = first; t < end; ++t) {
        const double d = x[t] - centre;
        sum = sum + d * d;
    }
    return sum;
}

}  // namespace

void straightforwardRefine(const double* signal, std::int32_t count, const std::int32_t* breakpoints,
                           std::int32_t* refined)
{
    copyList(breakpoints, refined);
    for (std::int64_t j = 0; refined[j] != LIST_END; ++j) {
        const std::int64_t b = refined[j];
        // The left neighbour is already refined, while the right one still has its original
        // position.
        const std::int64_t start = j == 0 ? 0 : refined[j - 1];
        const std::int64_t end = refined[j + 1] == LIST_END ? count : refined[j + 1];
        double best = REFINE_COST_CEILING;
        int shift = 0;
        for (int k = -1; k <= 1; ++k) {
            // Skips a shift that would empty a segment and make mean divide by zero: with start 10
            // and b 11, k = -1 would split at 10.
            if ((k == -1 && b - start == 1) || (k == 1 && end - b == 1))
                continue;
            const std::int64_t split = b + k;
            const double leftMean = mean(signal, start, split);
            const double rightMean = mean(signal, split, end);
            const double cost = squaredDeviation(signal, start, split, leftMean) +
                                squaredDeviation(signal, split, end, rightMean);
            // Strict comparison lets the lowest shift win a tie; if no cost is below the ceiling,
            // the breakpoint stays put.
            if (cost < best) {
                best = cost;
                shift = k;
            }
        }
        refined[j] = static_cast<std::int32_t>(b + shift);
    }
}

}  // namespace bench
