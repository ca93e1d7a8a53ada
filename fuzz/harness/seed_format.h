// The seed corpus as readable calls: builders of the bytes of one call in
// the format of call_decoder.h, for the seed files NAME_seeds.cpp of the
// modules, which write_seeds writes into fuzz/corpus/NAME.
#ifndef FUZZ_HARNESS_SEED_FORMAT_H
#define FUZZ_HARNESS_SEED_FORMAT_H

#include "call_decoder.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace fuzz::seeds {

using Bytes = std::vector<std::uint8_t>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Shapes.
inline Bytes scalar() { return {0}; }
inline Bytes column(std::size_t n) { return {1, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }
inline Bytes row(std::size_t n) { return {2, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }
inline Bytes matrix(std::uint8_t rows, std::uint8_t columns) { return {3, rows, columns}; }
inline Bytes cube(std::uint8_t r, std::uint8_t c, std::uint8_t p) { return {4, r, c, p}; }
inline Bytes empty() { return {5}; }
inline Bytes noRows(std::uint8_t n) { return {6, n}; }
inline Bytes huge(std::uint8_t which) { return {8, which}; }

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

inline Bytes doubles(Bytes shape, const std::vector<double>& values)
{
    return Bytes{fuzz::kindByte(Kind::Double)} + shape + elements(values, fuzz::paletteDouble, 256);
}

inline Bytes ints(Bytes shape, const std::vector<std::int32_t>& values)
{
    return Bytes{fuzz::kindByte(Kind::Int32)} + shape + elements(values, fuzz::paletteInt32, 256);
}

inline Bytes doubleScalar(double value) { return doubles(scalar(), {value}); }
inline Bytes intScalar(std::int32_t value) { return ints(scalar(), {value}); }
inline Bytes doubleColumn(const std::vector<double>& v) { return doubles(column(v.size()), v); }
inline Bytes intColumn(const std::vector<std::int32_t>& v) { return ints(column(v.size()), v); }

// An array of any kind, all zeros.
inline Bytes zerosOf(Kind kind, Bytes shape)
{
    return Bytes{fuzz::kindByte(kind)} + shape + Bytes{static_cast<std::uint8_t>(fuzz::Fill::Zeros)};
}

// A row (or a column) cell array of these elements; unsetElement() leaves
// one unset.
inline Bytes cellOf(const std::vector<Bytes>& elements, bool column = false)
{
    Bytes bytes = {fuzz::kindByte(Kind::Cell), static_cast<std::uint8_t>(elements.size() | (column ? 8 : 0))};
    for (const Bytes& element : elements)
        bytes = bytes + element;
    return bytes;
}
inline Bytes unsetElement() { return {fuzz::CELL_UNSET}; }

// nlhs from 0 to 7 (4 and more set bit 6 of the header).
inline Bytes call(int nlhs, const std::vector<Bytes>& inputs, bool longJump = false)
{
    Bytes bytes = {static_cast<std::uint8_t>((nlhs & 3) | (inputs.size() << 2) | (longJump ? 0x20 : 0) |
                                             (nlhs & 4 ? 0x40 : 0))};
    for (const Bytes& input : inputs)
        bytes = bytes + input;
    return bytes;
}

// One input of the corpus: its file name and its bytes.
struct Seed {
    const char* name;
    Bytes bytes;
};

// The seeds of one module, which must sit in fuzz/harness/NAME_seeds.cpp as
// the function NAMESeeds(); the table of every module's seeds is written by
// CMake (module_seeds.cpp.in).
struct ModuleSeeds {
    const char* module;
    std::vector<Seed> (*seeds)();
};
std::span<const ModuleSeeds> moduleSeeds();

}  // namespace fuzz::seeds

#endif  // FUZZ_HARNESS_SEED_FORMAT_H
