#include "breakpoint.h"

namespace {

inline double square(double v)
{
    return v * v;
}

// The three candidate splits b - 1, b and b + 1 of the span [start, end)
// are evaluated in one sweep per pass, with one accumulator per candidate.
// Each accumulator sees the same samples in the same ascending order as a
// fresh pass over that candidate's segment would, so the costs are the very
// same doubles: the left sums are prefixes of one another, the right sums and
// all deviations run side by side.
struct Costs {
    double minus, zero, plus;
};

Costs candidateCosts(const double* x, std::int64_t start, std::int64_t b, std::int64_t end)
{
    const std::int64_t left = b - start;
    const std::int64_t right = end - b;

    double leftSumMinus = 0.0;
    for (std::int64_t t = start; t < b - 1; ++t)
        leftSumMinus = leftSumMinus + x[t];
    const double leftSumZero = leftSumMinus + x[b - 1];
    const double leftSumPlus = leftSumZero + x[b];

    double rightSumMinus = (0.0 + x[b - 1]) + x[b];
    double rightSumZero = 0.0 + x[b];
    double rightSumPlus = 0.0;
    for (std::int64_t t = b + 1; t < end; ++t) {
        rightSumMinus = rightSumMinus + x[t];
        rightSumZero = rightSumZero + x[t];
        rightSumPlus = rightSumPlus + x[t];
    }

    const double leftMeanMinus = leftSumMinus / static_cast<double>(left - 1);
    const double leftMeanZero = leftSumZero / static_cast<double>(left);
    const double leftMeanPlus = leftSumPlus / static_cast<double>(left + 1);
    const double rightMeanMinus = rightSumMinus / static_cast<double>(right + 1);
    const double rightMeanZero = rightSumZero / static_cast<double>(right);
    const double rightMeanPlus = rightSumPlus / static_cast<double>(right - 1);

    double leftDevMinus = 0.0;
    double leftDevZero = 0.0;
    double leftDevPlus = 0.0;
    for (std::int64_t t = start; t < b - 1; ++t) {
        leftDevMinus = leftDevMinus + square(x[t] - leftMeanMinus);
        leftDevZero = leftDevZero + square(x[t] - leftMeanZero);
        leftDevPlus = leftDevPlus + square(x[t] - leftMeanPlus);
    }
    leftDevZero = leftDevZero + square(x[b - 1] - leftMeanZero);
    leftDevPlus = leftDevPlus + square(x[b - 1] - leftMeanPlus);
    leftDevPlus = leftDevPlus + square(x[b] - leftMeanPlus);

    double rightDevMinus = (0.0 + square(x[b - 1] - rightMeanMinus)) + square(x[b] - rightMeanMinus);
    double rightDevZero = 0.0 + square(x[b] - rightMeanZero);
    double rightDevPlus = 0.0;
    for (std::int64_t t = b + 1; t < end; ++t) {
        rightDevMinus = rightDevMinus + square(x[t] - rightMeanMinus);
        rightDevZero = rightDevZero + square(x[t] - rightMeanZero);
        rightDevPlus = rightDevPlus + square(x[t] - rightMeanPlus);
    }

    return {leftDevMinus + rightDevMinus, leftDevZero + rightDevZero, leftDevPlus + rightDevPlus};
}

}  // namespace

int refineBreakpoints(const double* signal, std::int32_t count,
                      const std::int32_t* breakpoints, std::int32_t* refined)
{
    copyList(breakpoints, refined);

    for (std::int64_t j = 0; refined[j] != LIST_END; ++j) {
        const std::int64_t b = refined[j];
        // The left segment starts at the refined previous breakpoint, the
        // right one ends before the next breakpoint's input position.
        const std::int64_t start = j == 0 ? 0 : refined[j - 1];
        const std::int64_t end = refined[j + 1] == LIST_END ? count : refined[j + 1];
        const Costs costs = candidateCosts(signal, start, b, end);

        // Strictly cheaper wins, so ties keep the earlier of -1, 0, +1; a
        // NaN cost is never chosen, nor one at or above the ceiling.
        double best = REFINE_COST_CEILING;
        int shift = 0;
        if (b - start != 1 && costs.minus < best) {
            best = costs.minus;
            shift = -1;
        }
        if (costs.zero < best) {
            best = costs.zero;
            shift = 0;
        }
        if (end - b != 1 && costs.plus < best)
            shift = 1;
        refined[j] = static_cast<std::int32_t>(b + shift);
    }
    return 0;
}
