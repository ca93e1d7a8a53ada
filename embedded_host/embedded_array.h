// The host's own array object and what the host knows of every live one.
// Internal to the embedded host.
#ifndef EMBEDDED_HOST_EMBEDDED_ARRAY_H
#define EMBEDDED_HOST_EMBEDDED_ARRAY_H

#include "guarded_block.h"
#include "host.h"

#include <cstddef>
#include <vector>

// The object behind every mxArray handle of the embedded host.
struct EmbeddedArray {
    // The shape is normalised as hosts do; `elements` is the product of the
    // dimensions in size_t, as a host of this word size would form it. The
    // block holds elements * element size bytes, or none for an array
    // without data.
    EmbeddedArray(embedded::ElementClass elementClass, std::vector<std::size_t> dims, bool complex,
                  bool sparse, bool withData);
    ~EmbeddedArray();
    EmbeddedArray(const EmbeddedArray&) = delete;
    EmbeddedArray& operator=(const EmbeddedArray&) = delete;

    const embedded::ElementClass elementClass;
    const bool complex;
    const bool sparse;
    const std::vector<std::size_t> dims;
    const std::size_t elements;
    const embedded::GuardedBlock data;
    // The elements of a cell array (none for other classes).
    std::vector<embedded::Array> cells;
};

namespace embedded {

// Stops the program with a message: the host was used in a way no real host
// allows and that cannot be carried on from.
[[noreturn]] void hostMisuse(const char* operation, const char* what);

// The array behind a handle; stops the program when it is no live array.
const EmbeddedArray& liveArray(const mxArray* handle, const char* operation);

}  // namespace embedded

#endif  // EMBEDDED_HOST_EMBEDDED_ARRAY_H
