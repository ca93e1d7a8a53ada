#include "breakpoint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every candidate's sums and deviations are the very chains of fresh passes
// (start from 0.0, add in ascending order), computed with fewer reads and in
// parallel:
// - the left sums of the three candidates are prefixes of one another, and
//   they are prefixes of the previous breakpoint's right sums as well, so they
//   are taken from those and only the first breakpoint sums its left segment;
// - the six deviation chains of a breakpoint run in one sweep over its left
//   and right segments, two chains to a vector register.

namespace {

// Two running values side by side, each lane with its own IEEE double
// operations: exactly the doubles of two scalar chains.
#if defined(__SSE2__)
struct Pair {
    __m128d v;
};
inline Pair pair(double low, double high) { return {_mm_set_pd(high, low)}; }
inline Pair both(double x) { return {_mm_set1_pd(x)}; }
inline Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
inline Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.v, b.v)}; }
inline double low(Pair a) { return _mm_cvtsd_f64(a.v); }
inline double high(Pair a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
#else
struct Pair {
    double l, h;
};
inline Pair pair(double low, double high) { return {low, high}; }
inline Pair both(double x) { return {x, x}; }
inline Pair operator+(Pair a, Pair b) { return {a.l + b.l, a.h + b.h}; }
inline Pair operator-(Pair a, Pair b) { return {a.l - b.l, a.h - b.h}; }
inline Pair operator*(Pair a, Pair b) { return {a.l * b.l, a.h * b.h}; }
inline Pair operator/(Pair a, Pair b) { return {a.l / b.l, a.h / b.h}; }
inline double low(Pair a) { return a.l; }
inline double high(Pair a) { return a.h; }
#endif

inline double square(double v) { return v * v; }
inline Pair square(Pair v) { return v * v; }

// Values of the candidates -1, 0 and +1 of a breakpoint.
struct Candidates {
    double minus, zero, plus;
};

// The right-segment sums of a breakpoint before and after their last
// sample. The left segment of the next breakpoint starts where this one
// ends up and stops one sample short of, at or one past the next boundary,
// so its sums are these same chains (the last one plus one more sample).
struct RightSums {
    Candidates before, full;
};

RightSums rightSums(const double* x, std::int64_t b, std::int64_t end)
{
    // Chains over [b - 1, end), [b, end) and [b + 1, end): minus and zero
    // side by side.
    Pair minusZero = pair(0.0 + x[b - 1], 0.0);
    double plus = 0.0;
    RightSums s;
    if (end - b == 1) {
        s.before = {low(minusZero), high(minusZero), plus};
        minusZero = minusZero + both(x[b]);
    } else {
        minusZero = minusZero + both(x[b]);
        for (std::int64_t t = b + 1; t < end - 1; ++t) {
            minusZero = minusZero + both(x[t]);
            plus = plus + x[t];
        }
        s.before = {low(minusZero), high(minusZero), plus};
        minusZero = minusZero + both(x[end - 1]);
        plus = plus + x[end - 1];
    }
    s.full = {low(minusZero), high(minusZero), plus};
    return s;
}

// Costs of the three splits b - 1, b, b + 1 of [start, end), given the sums
// of their segments. Each deviation runs over its segment in ascending order
// from 0.0; the left and the right segments are swept together, six chains
// in three pairs: (left minus, left zero), (left plus, right minus) and
// (right zero, right plus).
Candidates candidateCosts(const double* x, std::int64_t start, std::int64_t b, std::int64_t end,
                          const Candidates& leftSum, const Candidates& rightSum)
{
    const std::int64_t left = b - start;
    const std::int64_t right = end - b;
    const Pair leftMean = pair(leftSum.minus, leftSum.zero) /
                          pair(static_cast<double>(left - 1), static_cast<double>(left));
    const Pair rightMean = pair(rightSum.minus, rightSum.zero) /
                           pair(static_cast<double>(right + 1), static_cast<double>(right));
    const double leftMeanPlus = leftSum.plus / static_cast<double>(left + 1);
    const double rightMeanPlus = rightSum.plus / static_cast<double>(right - 1);
    const double rightMeanMinus = low(rightMean);
    const double rightMeanZero = high(rightMean);

    // The right segments of minus and zero begin with samples b - 1 and b.
    const double rightHeadMinus = (0.0 + square(x[b - 1] - rightMeanMinus)) + square(x[b] - rightMeanMinus);
    const double rightHeadZero = 0.0 + square(x[b] - rightMeanZero);

    Pair leftMinusZero = both(0.0);
    Pair leftPlusRightMinus = pair(0.0, rightHeadMinus);
    Pair rightZeroPlus = pair(rightHeadZero, 0.0);
    const Pair meanMixed = pair(leftMeanPlus, rightMeanMinus);
    const Pair meanRight = pair(rightMeanZero, rightMeanPlus);

    // Left samples start .. b - 2, right samples b + 1 .. end - 1.
    const std::int64_t leftCount = left - 1;
    const std::int64_t rightCount = right - 1;
    const std::int64_t common = leftCount < rightCount ? leftCount : rightCount;
    const double* xl = x + start;
    const double* xr = x + b + 1;
    for (std::int64_t i = 0; i < common; ++i) {
        leftMinusZero = leftMinusZero + square(both(xl[i]) - leftMean);
        leftPlusRightMinus = leftPlusRightMinus + square(pair(xl[i], xr[i]) - meanMixed);
        rightZeroPlus = rightZeroPlus + square(both(xr[i]) - meanRight);
    }
    // The longer side goes on alone.
    double leftPlus = low(leftPlusRightMinus);
    double rightMinus = high(leftPlusRightMinus);
    for (std::int64_t i = common; i < leftCount; ++i) {
        leftMinusZero = leftMinusZero + square(both(xl[i]) - leftMean);
        leftPlus = leftPlus + square(xl[i] - leftMeanPlus);
    }
    for (std::int64_t i = common; i < rightCount; ++i) {
        rightZeroPlus = rightZeroPlus + square(both(xr[i]) - meanRight);
        rightMinus = rightMinus + square(xr[i] - rightMeanMinus);
    }

    // The left segments of zero and plus end with samples b - 1 and b.
    const double leftMinus = low(leftMinusZero);
    const double leftZero = high(leftMinusZero) + square(x[b - 1] - high(leftMean));
    leftPlus = leftPlus + square(x[b - 1] - leftMeanPlus);
    leftPlus = leftPlus + square(x[b] - leftMeanPlus);

    return {leftMinus + rightMinus, leftZero + low(rightZeroPlus), leftPlus + high(rightZeroPlus)};
}

// The shift of the cheapest candidate: -1, 0 and +1 are taken in this order,
// each replacing the best so far only when strictly cheaper, starting from
// the ceiling; so ties keep the earlier one, and a NaN cost, or one at or
// above the ceiling, is never chosen. The choice is formed from the
// comparisons without branches: on noise it is a coin toss that would
// defeat branch prediction.
int bestShift(const Candidates& costs, bool minusAllowed, bool plusAllowed)
{
    // Every comparison is made, then combined with bitwise logic.
    const int minusBelowCeiling = costs.minus < REFINE_COST_CEILING;
    const int zeroBelowMinus = costs.zero < costs.minus;
    const int zeroBelowCeiling = costs.zero < REFINE_COST_CEILING;
    const int plusBelowZero = costs.plus < costs.zero;
    const int plusBelowMinus = costs.plus < costs.minus;
    const int plusBelowCeiling = costs.plus < REFINE_COST_CEILING;

    const int minus = static_cast<int>(minusAllowed) & minusBelowCeiling;
    // Zero, then plus, against the best so far: the minus cost if taken,
    // else the ceiling; plus after zero against the zero cost if taken.
    const int zero = (minus & zeroBelowMinus) | (~minus & 1 & zeroBelowCeiling);
    const int plusBeatsEarlier = (minus & plusBelowMinus) | (~minus & 1 & plusBelowCeiling);
    const int plus = static_cast<int>(plusAllowed) & ((zero & plusBelowZero) | (~zero & 1 & plusBeatsEarlier));
    return plus - (~plus & ~zero & minus & 1);
}

}  // namespace

int refineBreakpoints(const double* signal, std::int32_t count,
                      const std::int32_t* breakpoints, std::int32_t* refined)
{
    copyList(breakpoints, refined);
    if (refined[0] == LIST_END)
        return 0;

    // Left sums of the first breakpoint, whose left segment starts at 0.
    Candidates leftSum;
    {
        const std::int64_t b = refined[0];
        double sum = 0.0;
        for (std::int64_t t = 0; t < b - 1; ++t)
            sum = sum + signal[t];
        leftSum.minus = sum;
        leftSum.zero = sum + signal[b - 1];
        leftSum.plus = leftSum.zero + signal[b];
    }

    for (std::int64_t j = 0; refined[j] != LIST_END; ++j) {
        const std::int64_t b = refined[j];
        // The left segment starts at the refined previous breakpoint, the
        // right one ends before the next breakpoint's input position.
        const std::int64_t start = j == 0 ? 0 : refined[j - 1];
        const std::int64_t end = refined[j + 1] == LIST_END ? count : refined[j + 1];
        const RightSums right = rightSums(signal, b, end);
        const Candidates costs = candidateCosts(signal, start, b, end, leftSum, right.full);

        const int shift = bestShift(costs, b - start != 1, end - b != 1);
        refined[j] = static_cast<std::int32_t>(b + shift);

        if (refined[j + 1] != LIST_END) {
            const double before[3] = {right.before.minus, right.before.zero, right.before.plus};
            const double full[3] = {right.full.minus, right.full.zero, right.full.plus};
            leftSum = {before[shift + 1], full[shift + 1], full[shift + 1] + signal[end]};
        }
    }
    return 0;
}
