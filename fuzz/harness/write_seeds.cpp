// Writes the seed corpus: for each module, calls that reach every error the
// gateway can raise and its main paths, in the byte format of
// call_decoder.h.
//
//   write_seeds DIRECTORY    (writes DIRECTORY/velmora/NAME, ...)
//
// The corpus in fuzz/corpus is this program's output; rerun it after
// changing the cases or the format.
#include "call_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using fuzz::Kind;
using Bytes = std::vector<std::uint8_t>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Shapes.
Bytes scalar() { return {0}; }
Bytes column(std::size_t n) { return {1, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }
Bytes row(std::size_t n) { return {2, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }
Bytes matrix(std::uint8_t rows, std::uint8_t columns) { return {3, rows, columns}; }
Bytes cube(std::uint8_t r, std::uint8_t c, std::uint8_t p) { return {4, r, c, p}; }
Bytes empty() { return {5}; }
Bytes noRows(std::uint8_t n) { return {6, n}; }
Bytes huge(std::uint8_t which) { return {8, which}; }

// Elements: palette bytes where every value has one, else raw bytes.
template <class T, class Palette>
Bytes elements(const std::vector<T>& values, Palette palette, int codes)
{
    Bytes codeBytes;
    for (const T value : values) {
        int code = 0;
        while (code < codes) {
            const T candidate = palette(static_cast<std::uint8_t>(code));
            if (std::memcmp(&candidate, &value, sizeof(T)) == 0)
                break;
            ++code;
        }
        if (code == codes) {
            Bytes raw = {static_cast<std::uint8_t>(fuzz::Fill::Raw)};
            for (const T v : values) {
                std::uint8_t b[sizeof(T)];
                std::memcpy(b, &v, sizeof(T));
                raw.insert(raw.end(), b, b + sizeof(T));
            }
            return raw;
        }
        codeBytes.push_back(static_cast<std::uint8_t>(code));
    }
    return Bytes{static_cast<std::uint8_t>(fuzz::Fill::Palette)} + codeBytes;
}

Bytes doubles(Bytes shape, const std::vector<double>& values)
{
    return Bytes{fuzz::kindByte(Kind::Double)} + shape + elements(values, fuzz::paletteDouble, 256);
}

Bytes ints(Bytes shape, const std::vector<std::int32_t>& values)
{
    return Bytes{fuzz::kindByte(Kind::Int32)} + shape + elements(values, fuzz::paletteInt32, 256);
}

Bytes doubleScalar(double value) { return doubles(scalar(), {value}); }
Bytes intScalar(std::int32_t value) { return ints(scalar(), {value}); }
Bytes doubleColumn(const std::vector<double>& v) { return doubles(column(v.size()), v); }
Bytes intColumn(const std::vector<std::int32_t>& v) { return ints(column(v.size()), v); }

// An array of any kind, all zeros.
Bytes zerosOf(Kind kind, Bytes shape)
{
    return Bytes{fuzz::kindByte(kind)} + shape + Bytes{static_cast<std::uint8_t>(fuzz::Fill::Zeros)};
}

Bytes call(int nlhs, const std::vector<Bytes>& inputs, bool longJump = false)
{
    Bytes bytes = {static_cast<std::uint8_t>(nlhs | (inputs.size() << 2) | (longJump ? 0x20 : 0))};
    for (const Bytes& input : inputs)
        bytes = bytes + input;
    return bytes;
}

struct Seed {
    const char* name;
    Bytes bytes;
};

std::vector<Seed> velmoraSeeds()
{
    const std::vector<double> steps = {0.5, 0.25, 0.75, 3, 2.75, 3, 3.25, -1, -0.75, -1, -1, -1.25};
    const Bytes signal = doubleColumn(steps);
    const Bytes weights = doubleColumn({1, 2, 0.5, 1, 1.5, 1, 3, 1, 0.25, 1, 2, 1});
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

std::vector<Seed> tessardSeeds()
{
    const std::vector<double> values = {0, 3, -0.5, -4, 0.25, 5, 0.5, -2, 0, 1.5};
    const Bytes statistic = doubleColumn(values);
    const Bytes extrema = intColumn({1, 3, 5, 7, 9, -1});
    const Bytes breakpoints = intColumn({4, 8, -1});
    const Bytes threshold = doubleScalar(2);
    const Bytes tolerance = intScalar(1);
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

std::vector<Seed> quorrinSeeds()
{
    const Bytes signal = doubleColumn({0, 0, 0, 1, 1, 1});
    const Bytes list = intColumn({2, -1});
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

void write(const std::filesystem::path& folder, const std::vector<Seed>& seeds)
{
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).c_str());
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    write(root / "velmora", velmoraSeeds());
    write(root / "tessard", tessardSeeds());
    write(root / "quorrin", quorrinSeeds());
    return 0;
}
