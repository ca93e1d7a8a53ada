// The seeds of quorrin: calls that reach every error its gateway can raise
// and its main paths.
#include "seed_format.h"

namespace fuzz::seeds {

// Each seed is named after the outcome it should reach: "ok-" calls pass every argument check, the
// others carry the error expected of them.
std::vector<Seed> quorrinSeeds()
{
    // Six samples make 1 to 5 the valid breakpoints, so the 2 in the list is in range. Most error
    // seeds change just one of these two arguments, which keeps other errors from hiding the
    // intended one.
    const Bytes signal = doubleColumn({0, 0, 0, 1, 1, 1});
    const Bytes list = intColumn({2, -1});
    // Some seeds sit right on a limit: badEntry-at-count uses 6 where 5 is the highest valid
    // entry, and ok-every-position fills all of 1 to 3 for four samples. In ok-matrix the 7s
    // exceed the range but follow the -1, so they must be ignored.
    return {
        {"ok-refine", call(1, {signal, list})},
        {"ok-empty-list", call(1, {signal, intScalar(-1)})},
        {"ok-no-output", call(0, {signal, list}, true)},
        {"ok-row", call(1, {doubles(row(6), {0, 0, 0, 1, 1, 1}), list})},
        {"ok-matrix", call(1, {doubles(matrix(2, 3), {0, 0, 0, 1, 1, 1}), intColumn({1, 4, 5, -1, 7, 7})})},
        {"ok-extreme-values", call(1, {doubleColumn({0, NaN, INF, 1, -INF, 1e300, 2}), intColumn({1, 2, 3, 5, 6, -1})})},
        {"ok-every-position", call(1, {doubleColumn({0, 1, 0, 1}), intColumn({1, 2, 3, -1})})},
        {"ok-one-sample", call(1, {doubleScalar(7), intScalar(-1)})},
        {"nargin-one", call(1, {signal})},
        {"nargin-three", call(2, {signal, list, list})},
        {"nargin-none", call(0, {})},
        {"nargout-two", call(2, {signal, list})},
        {"notDouble-signal", call(1, {zerosOf(Kind::Logical, column(6)), list})},
        {"notDouble-signal-complex", call(1, {zerosOf(Kind::ComplexDouble, column(6)), list})},
        {"tooLarge-signal", call(1, {Bytes{fuzz::kindByte(Kind::Double)} + huge(6) + Bytes{0}, list})},
        {"empty-signal", call(1, {doubles(noRows(5), {}), intScalar(-1)})},
        {"notInt32-list", call(1, {signal, doubleColumn({2, -1})})},
        {"notInt32-list-uint8", call(1, {signal, zerosOf(Kind::Uint8, column(2))})},
        {"noTerminator-list", call(1, {signal, intColumn({2, 3})})},
        {"badEntry-zero", call(1, {signal, intColumn({0, -1})})},
        {"badEntry-at-count", call(1, {signal, intColumn({2, 6, -1})})},
        {"badEntry-descending", call(1, {signal, intColumn({3, 2, -1})})},
        {"badEntry-repeated", call(1, {signal, intColumn({2, 2, -1})})},
        {"badEntry-negative", call(1, {signal, intColumn({-5, -1})})},
    };
}

}  // namespace fuzz::seeds
