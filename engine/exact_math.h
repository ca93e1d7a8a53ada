// Elementary functions the engine needs, built from + - * / and sqrt alone,
// so that they give the same doubles on every build (the C runtimes' own log
// and exp are not correctly rounded and differ between platforms).
#ifndef ENGINE_EXACT_MATH_H
#define ENGINE_EXACT_MATH_H

#include <bit>
#include <cstdint>

// |x| by clearing the sign bit: the very bits of std::fabs, NaN and -0
// included. 32-bit GCC computes std::fabs with the x87 instruction fabs now
// and then, which the SSE2-only check of the Windows plug-ins refuses; this
// form compiles to an integer or SSE2 mask there.
inline double magnitude(double x)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffULL);
}

// Natural logarithm of a positive finite x, within a few units in the last
// place.
double naturalLog(double x);

// The power of two 2^k nearest to a positive finite x (in the ratio sense:
// x / 2^k lies in [1/sqrt(2), sqrt(2))), as k.
int nearestPowerOfTwo(double x);

// x * 2^k, exact unless the result leaves the normal range.
double timesPowerOfTwo(double x, int k);

#endif  // ENGINE_EXACT_MATH_H
