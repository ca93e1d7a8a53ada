// The seeds of tessard: calls that reach every error its gateway can raise
// and its main paths.
#include "seed_format.h"

namespace fuzz::seeds {

// Starts from five valid inputs in the gateway's order: statistic, extrema, breakpoints,
// threshold, tolerance. An error seed mostly swaps a single one, since a second fault in an
// earlier input could be reported in its place. The lists end at -1, so intScalar(-1) is a list
// without entries.
std::vector<Seed> tessardSeeds()
{
    // Ten samples, so valid positions run from 0 to 9. The 2-by-5 and 5-by-1-by-2 seeds reuse them
    // and need the count to stay ten.
    const std::vector<double> values = {0, 3, -0.5, -4, 0.25, 5, 0.5, -2, 0, 1.5};
    const Bytes statistic = doubleColumn(values);
    // The statistic here is 3, -4, 5, -2 and 1.5. Against the threshold of 2, three are larger in
    // magnitude, one is equal and one is smaller.
    const Bytes extrema = intColumn({1, 3, 5, 7, 9, -1});
    // With a tolerance of 1 these lie right at the limit: 4 is one away from extrema 3 and 5, and
    // 8 is one away from 7 and 9, while 1 has no breakpoint near it.
    const Bytes breakpoints = intColumn({4, 8, -1});
    const Bytes threshold = doubleScalar(2);
    const Bytes tolerance = intScalar(1);
    // Entry 10 is the first position past the ten samples, and the negative entry is -2 because -1
    // would simply end the list. Both noRoom seeds need five slots where the statistic has four:
    // one lists four breakpoints plus the terminator, the other joins two breakpoints with two
    // extrema of magnitude 5, kept apart by a tolerance of 0. In the unordered list the 7 comes
    // after the terminator and is no entry.
    return {
        {"ok-merge", call(1, {statistic, extrema, breakpoints, threshold, tolerance})},
        {"ok-first-call", call(1, {statistic, extrema, intScalar(-1), threshold, intScalar(0)})},
        {"ok-matrix", call(1, {doubles(matrix(2, 5), values), extrema, breakpoints, threshold, tolerance})},
        {"ok-cube", call(1, {doubles(cube(5, 1, 2), values), extrema, breakpoints, threshold, tolerance})},
        {"ok-threshold-nan", call(0, {statistic, extrema, breakpoints, doubleScalar(NaN), tolerance})},
        {"ok-threshold-zero", call(1, {statistic, extrema, intScalar(-1), doubleScalar(0), tolerance})},
        {"ok-padded-extrema", call(1, {statistic, intColumn({1, 3, 5, -1, 0, 0, 0, 0, 0, 0}), breakpoints, threshold, tolerance}, true)},
        {"ok-largest-tolerance", call(1, {statistic, extrema, breakpoints, threshold, intScalar(INT_MAX32)})},
        {"ok-smallest-tolerance", call(1, {statistic, extrema, breakpoints, threshold, intScalar(INT_MIN32)})},
        {"ok-unordered-breakpoints", call(1, {statistic, extrema, intColumn({8, 4, 4, -5, -1, 7}), threshold, tolerance})},
        {"ok-several-scalars", call(1, {statistic, extrema, breakpoints, doubleColumn({2, 100}), intColumn({1, 50})})},
        {"nargin-four", call(1, {statistic, extrema, breakpoints, threshold})},
        {"nargin-six", call(2, {statistic, extrema, breakpoints, threshold, tolerance, tolerance})},
        {"nargin-none", call(0, {})},
        {"nargout-two", call(2, {statistic, extrema, breakpoints, threshold, tolerance})},
        {"notDouble-statistic", call(1, {intColumn({0, 1, 2}), extrema, breakpoints, threshold, tolerance})},
        {"notDouble-statistic-sparse", call(1, {zerosOf(Kind::SparseDouble, column(10)), extrema, breakpoints, threshold, tolerance})},
        {"notDouble-threshold", call(1, {statistic, extrema, breakpoints, zerosOf(Kind::Single, scalar()), tolerance})},
        {"tooLarge-statistic", call(1, {Bytes{fuzz::kindByte(Kind::Double)} + huge(3) + Bytes{0}, extrema, breakpoints, threshold, tolerance})},
        {"empty-statistic", call(1, {doubles(empty(), {}), intScalar(-1), intScalar(-1), threshold, tolerance})},
        {"empty-threshold", call(1, {statistic, extrema, breakpoints, doubles(noRows(1), {}), tolerance})},
        {"empty-tolerance", call(1, {statistic, extrema, breakpoints, threshold, ints(empty(), {})})},
        {"notInt32-extrema", call(1, {statistic, doubleColumn({1, -1}), breakpoints, threshold, tolerance})},
        {"notInt32-breakpoints", call(1, {statistic, extrema, zerosOf(Kind::Int64, column(2)), threshold, tolerance})},
        {"notInt32-tolerance", call(1, {statistic, extrema, breakpoints, threshold, doubleScalar(1)})},
        {"notInt32-extrema-complex", call(1, {statistic, zerosOf(Kind::ComplexInt32, column(2)), breakpoints, threshold, tolerance})},
        {"noTerminator-extrema", call(1, {statistic, intColumn({1, 3, 5}), breakpoints, threshold, tolerance})},
        {"noTerminator-breakpoints", call(1, {statistic, extrema, ints(empty(), {}), threshold, tolerance})},
        {"badEntry-at-count", call(1, {statistic, intColumn({1, 10, -1}), breakpoints, threshold, tolerance})},
        {"badEntry-negative", call(1, {statistic, intColumn({-2, -1}), breakpoints, threshold, tolerance})},
        {"badEntry-smallest", call(1, {statistic, intColumn({3, INT_MIN32, -1}), breakpoints, threshold, tolerance})},
        {"noRoom-every-position", call(1, {doubleColumn({0, 1, 2, 3}), intScalar(-1), intColumn({0, 1, 2, 3, -1}), threshold, tolerance})},
        {"noRoom-together", call(1, {doubleColumn({0, 5, 0, -5}), intColumn({1, 3, -1}), intColumn({0, 2, -1}), threshold, intScalar(0)})},
    };
}

}  // namespace fuzz::seeds
