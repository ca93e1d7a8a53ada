// What every module gateway needs from the host beyond the bare MEX calls:
// one way to raise an error, and the checks that turn user arguments into the
// raw pointers and lengths the breakpoint library trusts.
//
// Compiled with each gateway against the host's own "mex.h" (Octave's,
// MATLAB's, or mex_api/mex.h for the Windows plug-ins and the embedded test
// host), so it uses only the MEX operations every one of them offers.
//
// Every check either returns or raises an error through the host; the error
// routine never returns. It may unwind with a C++ exception or longjmp past
// the gateway, so no caller may hold memory that needs a destructor or free
// while a check runs.
#ifndef HOST_GATEWAY_SUPPORT_H
#define HOST_GATEWAY_SUPPORT_H

#include "mex.h"

#include <cstddef>
#include <cstdint>

// One input of a call, as the user sees it: messages name it as
// "window (input 2)".
struct Argument {
    const char* module;    // module name, the first part of every identifier
    const mxArray* array;
    const char* name;
    int position;          // 1-based
};

// Raises the error "module:mnemonic" with a printf-style message and never
// returns.
[[noreturn]] void raiseError(const char* module, const char* mnemonic, const char* format, ...)
#if defined(__MINGW32__)
    // formatted by MinGW's own C99 printf (%zu and all), not msvcrt's
    __attribute__((format(gnu_printf, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The argument must be a real, non-sparse double array (MOD:notDouble).
void requireRealDouble(const Argument& argument);

// The argument must be a real int32 array (MOD:notInt32).
void requireRealInt32(const Argument& argument);

// Number of samples of a real double input: rows times columns, at most
// 2147483647 (MOD:notDouble, MOD:tooLarge).
std::int32_t sampleCount(const Argument& argument);

// Requires an input with at least one element (MOD:empty).
void requireElements(const Argument& argument);

// The first element of a real double input with at least one element.
double readDoubleScalar(const Argument& argument);

// The first element of a real int32 input with at least one element.
std::int32_t readInt32Scalar(const Argument& argument);

// Number of entries of the index list held by a real int32 input: the
// elements before the first LIST_END, which must be one of the array's
// elements (MOD:notInt32, MOD:noTerminator).
std::size_t listLength(const Argument& list);

// Every one of the `length` entries must lie from low to high (MOD:badEntry,
// naming the first that does not).
void requireEntriesWithin(const Argument& list, std::size_t length, std::int32_t low,
                          std::int32_t high);

// As requireEntriesWithin, and each entry must also exceed the one before.
void requireAscendingWithin(const Argument& list, std::size_t length, std::int32_t low,
                            std::int32_t high);

// A new rows-by-columns int32 array, every element zero.
mxArray* createInt32Array(std::size_t rows, std::size_t columns);

// A new count-by-1 int32 column, every element zero.
mxArray* createInt32Column(std::int32_t count);

#endif  // HOST_GATEWAY_SUPPORT_H
