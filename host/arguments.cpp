/*
 * Turns a host array into a checked scalar or length, or makes a zeroed int32 one. The scalar
 * readers check the type first, then for emptiness, and touch the data only after both pass, so an
 * empty input of the wrong class gets the type error.
 */
#include "gateway_support.h"

namespace {

// A signal can hold at most this many samples: counts are int32.
constexpr std::uint64_t MAX_SAMPLES = 2147483647;

}  // namespace

void requireRealDouble(const Argument& argument)
{
    const mxArray* array = argument.array;
    if (!mxIsDouble(array) || mxIsComplex(array) || mxIsSparse(array))
        raiseError(argument.module, "notDouble",
                   "%s (input %d) must be a real, non-sparse double array.", argument.name,
                   argument.position);
}

void requireRealInt32(const Argument& argument)
{
    const mxArray* array = argument.array;
    if (!mxIsInt32(array) || mxIsComplex(array) || mxIsSparse(array))
        raiseError(argument.module, "notInt32", "%s (input %d) must be a real int32 array.",
                   argument.name, argument.position);
}

std::int32_t sampleCount(const Argument& argument)
{
    requireRealDouble(argument);
    const std::uint64_t rows = mxGetM(argument.array);
    const std::uint64_t columns = mxGetN(argument.array);
    // Compared by division: the product itself could pass 64 bits.
    if (rows != 0 && columns > MAX_SAMPLES / rows)
        raiseError(argument.module, "tooLarge", "%s (input %d) has more than 2147483647 elements.",
                   argument.name, argument.position);
    // The product fits int32 here. With 65536 rows the limit above is 2147483647 / 65536 = 32767
    // columns: 32767 give 2147418112 samples, 32768 raise the error. Zero rows skip the division
    // and give 0.
    return static_cast<std::int32_t>(rows * columns);
}

void requireElements(const Argument& argument)
{
    // Looks at no type, so readers of either class can share it.
    if (mxGetNumberOfElements(argument.array) == 0)
        raiseError(argument.module, "empty", "%s (input %d) must have at least one element.",
                   argument.name, argument.position);
}

double readDoubleScalar(const Argument& argument)
{
    requireRealDouble(argument);
    requireElements(argument);
    return mxGetPr(argument.array)[0];
}

std::int32_t readInt32Scalar(const Argument& argument)
{
    requireRealInt32(argument);
    requireElements(argument);
    return static_cast<const std::int32_t*>(mxGetData(argument.array))[0];
}

mxArray* createInt32Array(std::size_t rows, std::size_t columns)
{
    const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(columns)};
    return mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
}

mxArray* createInt32Column(std::int32_t count)
{
    // The count must not be negative: the cast to an unsigned size would make it enormous.
    return createInt32Array(static_cast<std::size_t>(count), 1);
}
