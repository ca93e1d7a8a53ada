// The embedded test host: runs a module's mexFunction in this process, with
// host arrays and an error routine of its own, and reports whatever the
// gateway did wrong. Unit tests and fuzz harnesses call gateways through it,
// so every gateway rule can be exercised without a real host.
//
// How it behaves, where that matters to a gateway:
// - Arrays are typed, shaped and zero-filled when created. Their data sits
//   between two guard zones; a write into a guard is reported as a fault
//   when the call ends (in AddressSanitizer builds the guards are poisoned,
//   so any read or write there stops the program at once).
// - A call gets exactly max(1, nlhs) output slots, all null, as real hosts
//   give them. A canary right after the last slot catches a write to a slot
//   that does not exist.
// - The error routine never returns. In ErrorMode::Exception it throws a
//   C++ exception through the gateway (as Octave does: destructors run); in
//   ErrorMode::LongJump it longjmps back into the host (as older hosts do:
//   no destructor runs, so memory a gateway holds in C++ objects leaks,
//   which LeakSanitizer reports).
// - After an error the host discards the results and frees every block the
//   gateway took with mxMalloc, as Octave does; after a normal return it
//   frees the blocks left over and every created array not in a slot.
// - mxGetPr on an array that is not double is answered (as Octave does) but
//   reported as a fault, as hosts with the typed data API reject it.
// - Inputs are compared byte for byte before and after the call; any change
//   is a fault.
// - A cell array owns its elements. mxSetCell takes over an array created in
//   the call (one in a slot, in another cell or an input is a fault), into a
//   cell created in the call; mxGetCell of an element never set is null. A
//   cell's elements are checked (guards, inputs unchanged) as arrays are.
// - Handles that are no live array, and host calls made outside a call,
//   stop the program with a message: they are bugs, not findings.
//
// One call at a time per process; the host is not thread-safe.
//
// Typical use in a test:
//
//   const embedded::Array signal = embedded::doubleColumn({0, 0, 1, 1});
//   const embedded::Array window = embedded::doubleScalar(2);
//   const embedded::Outcome outcome = embedded::call(mexFunction, 2, {signal, window});
//   // outcome.faults empty, !outcome.failed, outcome.outputs[0].values<double>() ...
//
// A fuzz harness builds its inputs into a std::vector<Array>, calls
// call(mexFunction, nlhs, inputs) and aborts when outcome.faults is not
// empty.
#ifndef EMBEDDED_HOST_HOST_H
#define EMBEDDED_HOST_HOST_H

#include "mex.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace embedded {

enum class ElementClass { Double, Single, Int32, Int64, Uint8, Logical, Char, Cell };

// Bytes of one element: 8, 4, 4, 8, 1, 1 and 2 (characters are 16-bit); 0
// for a cell, whose elements are arrays of their own.
std::size_t elementSize(ElementClass elementClass);

// The class's name as the host shows it: "double", "int32", ...
const char* className(ElementClass elementClass);

struct ArrayDeleter {
    void operator()(EmbeddedArray* array) const noexcept;
};

// A host array and its ownership: the test owns its inputs, an Outcome owns
// the results. Moving is cheap; copying is not offered.
class Array {
public:
    // Holds no array.
    Array() = default;

    // A zero-filled array of any class and shape. Fewer than two dimensions
    // are padded with 1, trailing 1s beyond the second are dropped, as hosts
    // do. Complex and sparse are flags only: the data is always one dense
    // run of real elements (gateways must refuse such arrays before reading).
    Array(ElementClass elementClass, std::vector<std::size_t> dims, bool complex = false,
          bool sparse = false);

    // An array that has the shape but no storage, for sizes no test machine
    // can hold: its data pointer points at a guard zone, so any use of the
    // data is caught.
    static Array withoutData(ElementClass elementClass, std::vector<std::size_t> dims);

    // Takes over an array the host created (used for results).
    explicit Array(std::unique_ptr<EmbeddedArray, ArrayDeleter> array) noexcept;

    explicit operator bool() const noexcept { return array_ != nullptr; }
    mxArray* handle() const noexcept { return array_.get(); }

    ElementClass elementClass() const;
    bool isComplex() const;
    bool isSparse() const;
    const std::vector<std::size_t>& dims() const;
    std::size_t elements() const;

    // Element k of a cell array (a null Array where none is set), and
    // setting it: the cell takes `value` over.
    const Array& cell(std::size_t k) const;
    void setCell(std::size_t k, Array value);

    // The data as bytes, elements() * elementSize bytes (none without data).
    std::span<std::byte> bytes();
    std::span<const std::byte> bytes() const;

    // The data as elements of T; sizeof(T) must be the element size.
    template <class T>
    std::span<T> data()
    {
        checkElementSize(sizeof(T));
        return {reinterpret_cast<T*>(bytes().data()), elements()};
    }
    template <class T>
    std::vector<T> values() const
    {
        checkElementSize(sizeof(T));
        const auto* first = reinterpret_cast<const T*>(bytes().data());
        return std::vector<T>(first, first + elements());
    }

private:
    void checkElementSize(std::size_t size) const;

    std::unique_ptr<EmbeddedArray, ArrayDeleter> array_;
};

// Shorthands for the usual inputs; values are in the host's element order
// (down the columns), and their number must match the shape.
Array doubles(std::size_t rows, std::size_t columns, const std::vector<double>& values);
Array doubleColumn(const std::vector<double>& values);
Array doubleScalar(double value);
Array int32s(std::size_t rows, std::size_t columns, const std::vector<std::int32_t>& values);
Array int32Column(const std::vector<std::int32_t>& values);
Array int32Scalar(std::int32_t value);
// A rows-by-columns cell array holding these arrays (null ones: unset).
Array cellArray(std::size_t rows, std::size_t columns, std::vector<Array> elements);

using Gateway = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

enum class ErrorMode { Exception, LongJump };

// What one call did.
struct Outcome {
    // The gateway ended the call through the error routine, with this
    // identifier ("" from mexErrMsgTxt) and message.
    bool failed = false;
    std::string identifier;
    std::string message;

    // After a normal return: the max(1, nlhs) output slots in order, a null
    // Array where the gateway stored nothing. Empty after an error.
    std::vector<Array> outputs;

    // Every misuse the host caught, one readable line each; empty for a
    // clean call.
    std::vector<std::string> faults;

    // Arrays created and mxMalloc blocks taken during the call.
    int arraysCreated = 0;
    int blocksAllocated = 0;
    // Blocks the gateway had not freed when the call ended, and (after a
    // normal return) created arrays it stored in no slot. The host frees
    // both; a tidy gateway leaves neither.
    int blocksLeft = 0;
    int strayArrays = 0;
};

// Lends an array to call() as an input; a temporary lives until the call
// has returned.
class Input {
public:
    Input(const Array& array) noexcept : array_(&array) {}
    const Array& array() const noexcept { return *array_; }

private:
    const Array* array_;
};

// Calls the gateway with nlhs requested outputs and the given inputs (each
// must hold an array).
Outcome call(Gateway gateway, int nlhs, std::span<const Array> inputs,
             ErrorMode mode = ErrorMode::Exception);
Outcome call(Gateway gateway, int nlhs, std::initializer_list<Input> inputs,
             ErrorMode mode = ErrorMode::Exception);

}  // namespace embedded

#endif  // EMBEDDED_HOST_HOST_H
