// The seeds of velmora: calls that reach every error its gateway can raise
// and its main paths.
#include "seed_format.h"

namespace fuzz::seeds {

// Varies one valid call of signal, window and optional weights. The signal's length of 12 is
// repeated in the row, matrix and cube shapes, in the char weights and in the windows 12 and 13,
// which sit at the count and one past it; a change of length has to reach them all.
std::vector<Seed> velmoraSeeds()
{
    // Three levels, near 0.5, 3 and -1, with changes at indices 3 and 7, so the signal steps once
    // up and once down.
    const std::vector<double> steps = {0.5, 0.25, 0.75, 3, 2.75, 3, 3.25, -1, -0.75, -1, -1, -1.25};
    const Bytes signal = doubleColumn(steps);
    const Bytes weights = doubleColumn({1, 2, 0.5, 1, 1.5, 1, 3, 1, 0.25, 1, 2, 1});
    // The window is truncated before its range is checked, which decides the border cases: 3.7
    // counts as 3, both 0.5 and -0.5 as zero, and 2147483647.5 as the largest int32, so these are
    // valid, while -1 and 2147483648 are not. NaN fails both comparisons. Weights need at least as
    // many elements as the signal, so an empty array is enough for an empty signal, but three are
    // too few for twelve samples.
    return {
        {"ok-steps", call(2, {signal, doubleScalar(2)})},
        {"ok-weighted", call(2, {signal, doubleScalar(3), weights})},
        {"ok-statistic-only", call(1, {signal, doubleScalar(3.7)})},
        {"ok-no-output", call(0, {signal, doubleScalar(1)}, true)},
        {"ok-row", call(2, {doubles(row(12), steps), doubleScalar(2)})},
        {"ok-matrix", call(2, {doubles(matrix(3, 4), steps), doubleScalar(2)})},
        {"ok-cube", call(2, {doubles(cube(2, 3, 2), steps), doubleScalar(2)})},
        {"ok-window-equals-count", call(2, {signal, doubleScalar(12)})},
        {"ok-window-too-long", call(2, {signal, doubleScalar(13)})},
        {"ok-window-zero", call(2, {signal, doubleScalar(0.5)})},
        {"ok-window-minus-half", call(2, {signal, doubleScalar(-0.5)})},
        {"ok-window-largest", call(2, {signal, doubleScalar(2147483647.5)})},
        {"ok-extreme-values", call(2, {doubleColumn({0, NaN, 1, INF, -INF, 1e300, -1e300, 0}), doubleScalar(1)})},
        {"ok-one-sample", call(2, {doubleColumn({4}), doubleScalar(1)})},
        {"ok-empty-signal", call(2, {doubles(empty(), {}), doubleScalar(0)})},
        {"ok-empty-signal-weighted", call(2, {doubles(noRows(5), {}), doubleScalar(3), doubles(empty(), {})})},
        {"nargin-none", call(0, {})},
        {"nargin-one", call(1, {signal})},
        {"nargin-four", call(3, {signal, doubleScalar(2), weights, weights})},
        {"nargout-three", call(3, {signal, doubleScalar(2)})},
        {"notDouble-signal-single", call(2, {zerosOf(Kind::Single, column(4)), doubleScalar(2)})},
        {"notDouble-signal-complex", call(2, {zerosOf(Kind::ComplexDouble, column(4)), doubleScalar(2)})},
        {"notDouble-signal-sparse", call(2, {zerosOf(Kind::SparseDouble, column(4)), doubleScalar(2)})},
        {"notDouble-window-int32", call(2, {signal, intScalar(2)})},
        {"notDouble-window-logical", call(2, {signal, zerosOf(Kind::Logical, scalar())})},
        {"notDouble-weights-char", call(2, {signal, doubleScalar(2), zerosOf(Kind::Char, column(12))})},
        {"tooLarge-column", call(2, {Bytes{fuzz::kindByte(Kind::Double)} + huge(0) + Bytes{0}, doubleScalar(2)})},
        {"tooLarge-wrapping", call(2, {Bytes{fuzz::kindByte(Kind::Double)} + huge(4) + Bytes{0}, doubleScalar(2)})},
        {"empty-window", call(2, {signal, doubles(empty(), {})})},
        {"window-nan", call(2, {signal, doubleScalar(NaN)})},
        {"window-infinite", call(2, {signal, doubleScalar(INF)})},
        {"window-minus-one", call(2, {signal, doubleScalar(-1)})},
        {"window-beyond-int32", call(2, {signal, doubleScalar(2147483648.0)})},
        {"weights-short", call(2, {signal, doubleScalar(2), doubleColumn({1, 1, 1})})},
    };
}

}  // namespace fuzz::seeds
