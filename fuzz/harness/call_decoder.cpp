/*
 * Turns a string of bytes into a gateway call and prints such a call as text. decodeCall takes a
 * header byte and then decodes the inputs one after another from a single shared ByteReader, so
 * the bytes one input consumes decide where the next begins. An array is read as class, shape,
 * dimensions, fill and then elements; a cell reads a size and then its elements by recursion. As
 * the reader gives zeros past its end, short strings still decode. Changing the order or number of
 * reads changes what stored inputs mean.
 */
#include "call_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace fuzz {

namespace {

using embedded::Array;
using embedded::ElementClass;

// Reads the bytes front to back; past the end every byte is 0.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // next_ stops at the end of the span, so reading on costs nothing and cannot run out of
    // bounds.
    std::uint8_t byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }

    std::uint16_t u16()
    {
        // The low byte is read in a statement of its own, because two calls of byte() in one
        // expression have no fixed order. Bytes 0x34, 0x12 give 0x1234.
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }

    void copy(std::byte* destination, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            destination[i] = std::byte{byte()};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

constexpr double INF = std::numeric_limits<double>::infinity();

// The byte value is the index, so inserting or reordering entries changes what stored inputs
// decode to; the same holds for INT32_PALETTE. Several values sit at edges: 2147483647.5 lies
// between the largest int32 and the first whole number past it, and 0.9999999999999999 just below
// 1.
const double DOUBLE_PALETTE[DOUBLE_SPECIALS] = {
    0.0, 1.0, -1.0, 2.0, 3.0, 0.5, -0.5, 3.7,
    -2.9, 0.9999999999999999, -0.9999999999999999, std::numeric_limits<double>::quiet_NaN(),
    INF, -INF, -0.0, 1e300,
    -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    2147483647.0, 2147483647.5, 2147483648.0, -2147483648.0,
    4096.0, 1e-300, 1.5, 100.0,
    7.0, 10.0, 20.0, -1e-320,
};

const std::int32_t INT32_PALETTE[INT32_SPECIALS] = {
    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1, -2,
    std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::max() - 1,
    1 << 30, -(1 << 30),
    65536, 4095, 4096, 4097,
    1 << 24, -1000, 1000000, 3,
};

// More elements than an int32 count can hold, in shapes that stress the
// size arithmetic: just past the limit, in two and three dimensions, the
// largest dimension, and products that wrap around the width of size_t (to
// 0), whether that is 64 or 32 bits.
constexpr int SIZE_BITS = std::numeric_limits<std::size_t>::digits;
constexpr std::size_t ROOT_OF_WRAP = std::size_t{1} << (SIZE_BITS / 2);
// 65536 x 32768 is exactly 2147483648, one past the limit, and 46341 is the least whole number
// whose square exceeds 2147483647, by 4634. With a 64-bit size_t, ROOT_OF_WRAP is 2^32 and its
// square 2^64.
const std::vector<std::size_t> HUGE_DIMS[8] = {
    {2147483648u, 1},
    {1, 2147483648u},
    {65536, 32768},
    {46341, 46341},
    {ROOT_OF_WRAP, ROOT_OF_WRAP},
    {std::numeric_limits<std::size_t>::max(), 1},
    {1024, 2048, 1024},
    {std::size_t{1} << (SIZE_BITS - 2), 4},
};

struct KindInfo {
    ElementClass elementClass;
    bool complex;
    bool sparse;
};

KindInfo infoOf(Kind kind)
{
    switch (kind) {
    case Kind::Double: return {ElementClass::Double, false, false};
    case Kind::Single: return {ElementClass::Single, false, false};
    case Kind::Int32: return {ElementClass::Int32, false, false};
    case Kind::Int64: return {ElementClass::Int64, false, false};
    case Kind::Uint8: return {ElementClass::Uint8, false, false};
    case Kind::Logical: return {ElementClass::Logical, false, false};
    case Kind::Char: return {ElementClass::Char, false, false};
    case Kind::ComplexDouble: return {ElementClass::Double, true, false};
    case Kind::SparseDouble: return {ElementClass::Double, false, true};
    case Kind::ComplexInt32: return {ElementClass::Int32, true, false};
    case Kind::SparseLogical: return {ElementClass::Logical, false, true};
    case Kind::ComplexSingle: return {ElementClass::Single, true, false};
    case Kind::Cell: return {ElementClass::Cell, false, false};
    }
    // Reached only by a value that is no enumerator. Without a default label in the switch, a
    // compiler can warn when a new Kind has no case.
    return {ElementClass::Double, false, false};
}

std::vector<std::size_t> decodeDims(ByteReader& in, Shape shape)
{
    switch (shape) {
    case Shape::Scalar: return {1, 1};
    // The + 1 makes both ends possible: length 0 and length MAX_ELEMENTS.
    case Shape::Column: return {in.u16() % (MAX_ELEMENTS + 1), 1};
    case Shape::Row: return {1, in.u16() % (MAX_ELEMENTS + 1)};
    case Shape::Matrix: {
        const std::size_t rows = in.byte();
        std::size_t columns = in.byte();
        // A product above the limit means rows is at least 1, so the division is never by zero.
        // Rounding down keeps the new product within MAX_ELEMENTS.
        if (rows * columns > MAX_ELEMENTS)
            columns = MAX_ELEMENTS / rows;
        return {rows, columns};
    }
    case Shape::Cube: {
        // Each side is 0 to 15, so a cube has at most 3375 elements and needs no further limit.
        const std::size_t rows = in.byte() % 16;
        const std::size_t columns = in.byte() % 16;
        return {rows, columns, static_cast<std::size_t>(in.byte() % 16)};
    }
    case Shape::Empty: return {0, 0};
    case Shape::NoRows: return {0, in.byte()};
    case Shape::NoColumns: return {in.byte(), 0};
    case Shape::Huge: return HUGE_DIMS[in.byte() % 8];
    }
    return {1, 1};
}

// An index list as users get them wrong: a start, signed steps (so entries
// may rise, repeat, fall or go negative), a terminator unless the list fills
// the array, then tail elements from the palette (zeros once the bytes run
// out).
void decodeList(ByteReader& in, std::span<std::int32_t> elements)
{
    // The length can equal the size, and then no room is left for a terminator; that is how a list
    // without one arises.
    const std::size_t length = in.u16() % (elements.size() + 1);
    // Kept in 64 bits because steps from a palette extreme would overflow an int32. The store
    // below wraps instead: 2147483647 plus a step of 1 is stored as -2147483648.
    std::int64_t entry = paletteInt32(in.byte());
    for (std::size_t i = 0; i < length; ++i) {
        elements[i] = static_cast<std::int32_t>(entry);
        // The byte is read as signed, so 0xFF steps down by 1 and 0x7F up by 127. A start byte of
        // 15 with steps 2 and 0xFF gives 3, 5, 4. An entry may also land on -1 and end the list
        // early.
        entry += static_cast<std::int8_t>(in.byte());
    }
    if (length < elements.size())
        elements[length] = -1;
    for (std::size_t i = length + 1; i < elements.size(); ++i)
        elements[i] = paletteInt32(in.byte());
}

// Runs of equal values: steps and plateaus, which the statistic and the
// refinement treat specially.
void decodeRuns(ByteReader& in, std::span<double> elements)
{
    for (std::size_t i = 0; i < elements.size();) {
        const double value = paletteDouble(in.byte());
        // The + 1 makes a run 1 to 256 long, so the loop advances even on zero bytes; the minimum
        // cuts the last run at the end of the array.
        const std::size_t run = std::min<std::size_t>(in.byte() + 1u, elements.size() - i);
        std::fill_n(elements.begin() + static_cast<std::ptrdiff_t>(i), run, value);
        i += run;
    }
}

// Declared ahead because decodeElement and decodeInput call each other.
Array decodeInput(ByteReader& in, Kind expected, bool first, int depth);

// An element of a cell array: an input that expects double, or unset.
Array decodeElement(ByteReader& in, bool first, int depth)
{
    // Looks ahead on a copy of the reader. The byte is consumed only if it marks an unset element;
    // otherwise it stays in place and decodeInput reads it as the class byte.
    ByteReader peek = in;
    if (peek.byte() == CELL_UNSET) {
        in.byte();
        return Array();
    }
    return decodeInput(in, Kind::Double, first, depth);
}

void fill(ByteReader& in, Array& array, Fill how)
{
    // Zeros reads no bytes and leaves the elements as the constructor made them. An array without
    // bytes returns here too, before a decoder could use up input for it.
    if (how == Fill::Zeros || array.bytes().empty())
        return;
    const ElementClass elementClass = array.elementClass();
    // Palettes, runs and lists exist only for double and int32. Other classes, and Raw for these
    // two, fall through to the plain copy below, which can produce bit patterns no palette holds.
    if (elementClass == ElementClass::Double && how != Fill::Raw) {
        const std::span<double> values = array.data<double>();
        if (how == Fill::Palette)
            std::generate(values.begin(), values.end(), [&] { return paletteDouble(in.byte()); });
        else
            decodeRuns(in, values);
        return;
    }
    if (elementClass == ElementClass::Int32 && how != Fill::Raw) {
        const std::span<std::int32_t> values = array.data<std::int32_t>();
        if (how == Fill::Palette)
            std::generate(values.begin(), values.end(), [&] { return paletteInt32(in.byte()); });
        else
            decodeList(in, values);
        return;
    }
    in.copy(array.bytes().data(), array.bytes().size());
}

Array decodeInput(ByteReader& in, Kind expected, bool first, int depth)
{
    const std::uint8_t classByte = in.byte();
    // Half of the byte values keep the kind the module expects, so that many calls get past the
    // class checks; 0x80 and above choose a kind by number, 0x82 giving number 2.
    Kind kind = classByte < 0x80 ? expected : static_cast<Kind>((classByte - 0x80) % KIND_COUNT);
    // Bounds the recursion: an input (depth 0) and its elements (depth 1) may be cells, but at
    // depth 2 a cell becomes a double.
    if (kind == Kind::Cell && depth > 1)
        kind = Kind::Double;
    const KindInfo info = infoOf(kind);
    if (kind == Kind::Cell) {
        const std::uint8_t shape = in.byte();
        // The low three bits give the count, which may be 0, and bit 3 chooses a column over a
        // row.
        const std::size_t count = (shape & 7) % (MAX_CELL_ELEMENTS + 1);
        Array cell(ElementClass::Cell, (shape & 8) != 0 ? std::vector<std::size_t>{count, 1}
                                                        : std::vector<std::size_t>{1, count});
        // Elements inherit first, so a cell given as input 1 can hold a huge array.
        for (std::size_t k = 0; k < count; ++k)
            cell.setCell(k, decodeElement(in, first, depth + 1));
        return cell;
    }

    auto shape = static_cast<Shape>(in.byte() % SHAPE_COUNT);
    // Arrays without data only where the gateway must refuse them before
    // reading: a huge input 1.
    if (shape == Shape::Huge && !first)
        shape = Shape::Scalar;
    std::vector<std::size_t> dims = decodeDims(in, shape);
    // Read for a huge array as well, though nothing is filled there, so the fill byte follows the
    // dimensions for each shape.
    const auto how = static_cast<Fill>(in.byte() % FILL_COUNT);
    if (shape == Shape::Huge)
        return Array::withoutData(info.elementClass, std::move(dims));

    Array array(info.elementClass, std::move(dims), info.complex, info.sparse);
    fill(in, array, how);
    return array;
}

template <class T>
void appendValues(std::ostringstream& out, const Array& array)
{
    const std::vector<T> values = array.values<T>();
    // At most 24 values are printed, and the closing dots tell a cut list from a complete one.
    const std::size_t shown = std::min<std::size_t>(values.size(), 24);
    out << " [";
    for (std::size_t i = 0; i < shown; ++i) {
        if constexpr (std::is_same_v<T, double>)
            out << (i ? " " : "") << values[i];
        else
            out << (i ? " " : "") << static_cast<long long>(values[i]);
    }
    out << (shown < values.size() ? " ...]" : "]");
}

}  // namespace

double paletteDouble(std::uint8_t byte)
{
    if (byte < DOUBLE_SPECIALS)
        return DOUBLE_PALETTE[byte];
    // Bytes past the table give quarter steps around 144, so fractions and negative numbers both
    // occur: 255 gives 27.75 and 143 gives -0.25.
    return (static_cast<int>(byte) - 144) / 4.0;
}

std::int32_t paletteInt32(std::uint8_t byte)
{
    if (byte < INT32_SPECIALS)
        return INT32_PALETTE[byte];
    // Mostly small positive numbers, up to 235 for byte 255, which suit window lengths and
    // indices.
    return static_cast<int>(byte) - 20;
}

Call decodeCall(std::span<const std::uint8_t> bytes, std::span<const Kind> expected)
{
    ByteReader in(bytes);
    const std::uint8_t header = in.byte();
    Call call;
    // Bits 0, 1 and 6 form nlhs, bits 2 to 4 the number of inputs, both 0 to 7, and bit 5 the
    // error mode. Header 0x2D means nlhs 1, three inputs and errors by longjmp; 0x6D is the same
    // with nlhs 5.
    call.nlhs = (header & 3) | ((header & 0x40) != 0 ? 4 : 0);
    const int inputs = (header >> 2) & 7;
    call.mode = (header & 0x20) != 0 ? embedded::ErrorMode::LongJump : embedded::ErrorMode::Exception;
    for (int k = 0; k < inputs; ++k) {
        const auto position = static_cast<std::size_t>(k);
        // Inputs beyond those the module expects are decoded as doubles, so calls with too many
        // arguments occur as well.
        const Kind wanted = position < expected.size() ? expected[position] : Kind::Double;
        call.inputs.push_back(decodeInput(in, wanted, k == 0, 0));
    }
    return call;
}

namespace {

// One line for an array, and one more for every element of a cell.
void describeArray(std::ostringstream& out, const std::string& name, const Array& a, const std::string& indent)
{
    out << indent << name << ": ";
    // An unset element is dealt with before its class or dimensions are asked for.
    if (!a) {
        out << "unset\n";
        return;
    }
    out << (a.isComplex() ? "complex " : "") << (a.isSparse() ? "sparse " : "")
        << embedded::className(a.elementClass()) << " ";
    for (std::size_t d = 0; d < a.dims().size(); ++d)
        out << (d ? "x" : "") << a.dims()[d];
    if (a.elementClass() == ElementClass::Cell) {
        out << "\n";
        for (std::size_t k = 0; k < a.elements(); ++k)
            describeArray(out, "element " + std::to_string(k + 1), a.cell(k), indent + "  ");
        return;
    }
    // Elements without bytes are what a huge array has; the note keeps it from reading like an
    // empty one.
    if (a.bytes().empty()) {
        out << (a.elements() != 0 ? " (no data)" : "");
    } else if (a.elementClass() == ElementClass::Double) {
        appendValues<double>(out, a);
    } else if (a.elementClass() == ElementClass::Int32) {
        appendValues<std::int32_t>(out, a);
    }
    out << "\n";
}

}  // namespace

std::string Call::describe() const
{
    std::ostringstream out;
    // 17 significant digits tell any two doubles apart. With the default 6, 0.9999999999999999
    // would print as 1.
    out.precision(17);
    out << "nlhs " << nlhs << ", " << inputs.size() << " inputs, errors by "
        << (mode == embedded::ErrorMode::LongJump ? "longjmp" : "exception") << "\n";
    for (std::size_t k = 0; k < inputs.size(); ++k)
        describeArray(out, "input " + std::to_string(k + 1), inputs[k], "  ");
    return out.str();
}

}  // namespace fuzz
