// Turns a fuzzer's bytes into one gateway call: the requested output count,
// the way the host ends a call on error, and the input arrays.
//
// The bytes are read front to back; once they run out every further byte
// reads as 0, so any byte string is a call and short strings make small,
// mostly well-formed calls. The seed corpus is written in this format
// (write_seeds.cpp), so a change here must keep the codes below.
//
//   header   bits 0-1: nlhs (0..3), plus 4 when bit 6 is set (up to 7, for
//            modules with more than 3 outputs); bits 2-4: number of inputs
//            (0..7); bit 5: the host ends errors with longjmp instead of an
//            exception; bit 7: unused
//   then per input:
//   class    below 0x80: the class the module expects at this position;
//            else KIND[(byte - 0x80) % KIND_COUNT], see Kind
//   shape    byte % 9, see Shape, followed by its size bytes
//   fill     byte % 4, see Fill, followed by the element bytes
//   A cell array (Kind::Cell) has instead one shape byte: bits 0-2 its
//   number of elements, modulo MAX_CELL_ELEMENTS + 1, bit 3 a column (else
//   a row); then every element as an input that expects double, where the
//   class byte CELL_UNSET leaves the element unset (as a host hands an empty
//   element over) and a cell inside a cell holds no further cells.
//
// Sizes stay small (at most MAX_ELEMENTS elements per array), except for the
// Shape::Huge arrays, which have no data and are only made for input 1.
#ifndef FUZZ_HARNESS_CALL_DECODER_H
#define FUZZ_HARNESS_CALL_DECODER_H

#include "host.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

constexpr std::size_t MAX_ELEMENTS = 4096;

enum class Kind : std::uint8_t {
    Double,
    Single,
    Int32,
    Int64,
    Uint8,
    Logical,
    Char,
    ComplexDouble,
    SparseDouble,
    ComplexInt32,
    SparseLogical,
    ComplexSingle,
    Cell,
};
constexpr std::uint8_t KIND_COUNT = 13;
constexpr std::size_t MAX_CELL_ELEMENTS = 5;
constexpr std::uint8_t CELL_UNSET = 0x7f;
// The class byte that selects a kind explicitly.
constexpr std::uint8_t kindByte(Kind kind) { return static_cast<std::uint8_t>(0x80 + static_cast<int>(kind)); }
// Any class byte below this one selects the module's expected class.
constexpr std::uint8_t EXPECTED_CLASS = 0x00;

enum class Shape : std::uint8_t {
    Scalar,    // 1 by 1
    Column,    // n by 1; n: 2 bytes, little endian, modulo MAX_ELEMENTS + 1
    Row,       // 1 by n; as Column
    Matrix,    // r by c; r, c: a byte each, c cut down so r * c <= MAX_ELEMENTS
    Cube,      // r by c by p; a byte each, modulo 16
    Empty,     // 0 by 0
    NoRows,    // 0 by n; n: a byte
    NoColumns, // n by 0; n: a byte
    Huge,      // HUGE_DIMS[byte % 8], more than 2147483647 elements and no data
};
constexpr std::uint8_t SHAPE_COUNT = 9;

enum class Fill : std::uint8_t {
    Zeros,     // nothing more is read
    Palette,   // one byte per element, see palette values below
    Raw,       // the element's own bytes, little endian
    Pattern,   // doubles: runs of (palette byte, run length - 1 byte);
               // int32: an index list, see decodeList in the source;
               // other classes: as Raw
};
constexpr std::uint8_t FILL_COUNT = 4;

// A palette byte below this selects a special value; above, a small number.
constexpr std::uint8_t DOUBLE_SPECIALS = 32;
constexpr std::uint8_t INT32_SPECIALS = 16;
double paletteDouble(std::uint8_t byte);
std::int32_t paletteInt32(std::uint8_t byte);

struct Call {
    int nlhs = 0;
    embedded::ErrorMode mode = embedded::ErrorMode::Exception;
    std::vector<embedded::Array> inputs;

    // One line per input, for reports.
    std::string describe() const;
};

// `expected` holds the module's input classes by position; positions beyond
// it expect double.
Call decodeCall(std::span<const std::uint8_t> bytes, std::span<const Kind> expected);

}  // namespace fuzz

#endif  // FUZZ_HARNESS_CALL_DECODER_H
