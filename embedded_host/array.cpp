/*
 * Builds typed arrays for an embedded host and guards access to them through handles. An
 * EmbeddedArray holds class, shape, raw bytes and child cells, and an Array owns it through a
 * unique_ptr. Construction enters the object's address in a shared registry, destruction removes
 * it, and accessors look the address up before touching the object. A failed lookup, index or size
 * check ends the process through hostMisuse, so callers receive no error to handle.
 */
#include "embedded_array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace embedded {

namespace {

// Every live array, so that a stale or foreign handle is caught.
std::unordered_set<const EmbeddedArray*>& registry()
{
    // Built on first use, so an Array constructed during static initialisation already finds it,
    // and it outlives that Array at exit.
    static std::unordered_set<const EmbeddedArray*> arrays;
    return arrays;
}

// Pads to two dimensions and drops trailing ones beyond the second: {3} becomes {3, 1}, {2, 3, 1,
// 1} becomes {2, 3}, and {2, 1, 3} stays. An empty list becomes {1, 1}, a single element.
std::vector<std::size_t> normalised(std::vector<std::size_t> dims)
{
    while (dims.size() < 2)
        dims.push_back(1);
    while (dims.size() > 2 && dims.back() == 1)
        dims.pop_back();
    return dims;
}

// A zero dimension gives 0 elements. The multiplication is unchecked, so the shape's product must
// fit in size_t.
std::size_t product(const std::vector<std::size_t>& dims)
{
    std::size_t elements = 1;
    for (const std::size_t d : dims)
        elements *= d;
    return elements;
}

}  // namespace

// Does not return; elementSize relies on that by ending in this call without a value.
void hostMisuse(const char* operation, const char* what)
{
    std::fprintf(stderr, "embedded host: %s: %s\n", operation, what);
    std::abort();
}

const EmbeddedArray& liveArray(const mxArray* handle, const char* operation)
{
    // Only the pointer value is compared, so a dangling handle is not dereferenced here. Null is
    // never registered and fails too.
    if (registry().count(handle) == 0)
        hostMisuse(operation, "the handle is no live array");
    return *handle;
}

std::size_t elementSize(ElementClass elementClass)
{
    switch (elementClass) {
    case ElementClass::Double:
    case ElementClass::Int64:
        return 8;
    case ElementClass::Single:
    case ElementClass::Int32:
        return 4;
    case ElementClass::Char:
        return 2;
    case ElementClass::Uint8:
    case ElementClass::Logical:
        return 1;
    case ElementClass::Cell:
        // Zero keeps the byte buffer of a cell array empty; its elements live in cells.
        return 0;
    }
    hostMisuse("elementSize", "unknown class");
}

const char* className(ElementClass elementClass)
{
    switch (elementClass) {
    case ElementClass::Double: return "double";
    case ElementClass::Single: return "single";
    case ElementClass::Int32: return "int32";
    case ElementClass::Int64: return "int64";
    case ElementClass::Uint8: return "uint8";
    case ElementClass::Logical: return "logical";
    case ElementClass::Char: return "char";
    case ElementClass::Cell: return "cell";
    }
    return "unknown";
}

void ArrayDeleter::operator()(EmbeddedArray* array) const noexcept
{
    delete array;
}

Array::Array(ElementClass elementClass, std::vector<std::size_t> dims, bool complex, bool sparse)
    : array_(new EmbeddedArray(elementClass, std::move(dims), complex, sparse, true))
{
}

// Keeps the shape and element count but allocates neither bytes nor cells, so checkElementSize
// aborts unless the shape has zero elements.
Array Array::withoutData(ElementClass elementClass, std::vector<std::size_t> dims)
{
    return Array(std::unique_ptr<EmbeddedArray, ArrayDeleter>(
        new EmbeddedArray(elementClass, std::move(dims), false, false, false)));
}

Array::Array(std::unique_ptr<EmbeddedArray, ArrayDeleter> array) noexcept : array_(std::move(array))
{
}

ElementClass Array::elementClass() const { return liveArray(handle(), "Array").elementClass; }
bool Array::isComplex() const { return liveArray(handle(), "Array").complex; }
bool Array::isSparse() const { return liveArray(handle(), "Array").sparse; }
const std::vector<std::size_t>& Array::dims() const { return liveArray(handle(), "Array").dims; }
std::size_t Array::elements() const { return liveArray(handle(), "Array").elements; }

const Array& Array::cell(std::size_t k) const
{
    const EmbeddedArray& array = liveArray(handle(), "Array");
    // Also refuses every index on an array that is not a cell array, since its cells are empty.
    if (k >= array.cells.size())
        hostMisuse("Array", "no such element of a cell array");
    return array.cells[k];
}

void Array::setCell(std::size_t k, Array value)
{
    // Called only for its check, which must come before array_ is dereferenced below.
    liveArray(handle(), "Array");
    if (k >= array_->cells.size())
        hostMisuse("Array", "no such element of a cell array");
    array_->cells[k] = std::move(value);
}

std::span<std::byte> Array::bytes()
{
    const EmbeddedArray& array = liveArray(handle(), "Array");
    return {array.data.data(), array.data.size()};
}

std::span<const std::byte> Array::bytes() const
{
    const EmbeddedArray& array = liveArray(handle(), "Array");
    return {array.data.data(), array.data.size()};
}

void Array::checkElementSize(std::size_t size) const
{
    const EmbeddedArray& array = liveArray(handle(), "Array");
    // Compares sizes, not types: an 8-byte type passes for both Double and Int64.
    if (size != elementSize(array.elementClass))
        hostMisuse("Array", "element type of the wrong size for the class");
    if (array.data.size() != array.elements * size)
        hostMisuse("Array", "the array has no data");
}

namespace {

template <class T>
Array filled(ElementClass elementClass, std::size_t rows, std::size_t columns,
             const std::vector<T>& values)
{
    if (values.size() != rows * columns)
        hostMisuse("Array", "the number of values does not match the shape");
    Array array(elementClass, {rows, columns});
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(array.bytes().data(), values.data(), values.size() * sizeof(T));
    return array;
}

}  // namespace

Array doubles(std::size_t rows, std::size_t columns, const std::vector<double>& values)
{
    return filled(ElementClass::Double, rows, columns, values);
}

Array doubleColumn(const std::vector<double>& values)
{
    return doubles(values.size(), 1, values);
}

Array doubleScalar(double value)
{
    return doubles(1, 1, {value});
}

Array int32s(std::size_t rows, std::size_t columns, const std::vector<std::int32_t>& values)
{
    return filled(ElementClass::Int32, rows, columns, values);
}

Array int32Column(const std::vector<std::int32_t>& values)
{
    return int32s(values.size(), 1, values);
}

Array int32Scalar(std::int32_t value)
{
    return int32s(1, 1, {value});
}

Array cellArray(std::size_t rows, std::size_t columns, std::vector<Array> elements)
{
    if (elements.size() != rows * columns)
        hostMisuse("Array", "the number of elements does not match the shape");
    Array cell(ElementClass::Cell, {rows, columns});
    for (std::size_t k = 0; k < elements.size(); ++k)
        cell.setCell(k, std::move(elements[k]));
    return cell;
}

}  // namespace embedded

// Members are initialised in declaration order, so the class must declare elementClass and dims
// before elements, and elements before data and cells. A 2 by 3 Double array gets 6 elements and
// 48 bytes; the complex flag does not enlarge the buffer.
EmbeddedArray::EmbeddedArray(embedded::ElementClass elementClass_, std::vector<std::size_t> dims_,
                             bool complex_, bool sparse_, bool withData)
    : elementClass(elementClass_),
      complex(complex_),
      sparse(sparse_),
      dims(embedded::normalised(std::move(dims_))),
      elements(embedded::product(dims)),
      data(withData ? elements * embedded::elementSize(elementClass) : 0),
      cells(elementClass == embedded::ElementClass::Cell && withData ? elements : 0)
{
    // Registered last: if an allocation above throws, no destructor runs and no stale address
    // stays behind.
    embedded::registry().insert(this);
}

EmbeddedArray::~EmbeddedArray()
{
    // Runs before the members are destroyed, so a cell array leaves the registry ahead of its
    // children.
    embedded::registry().erase(this);
}
