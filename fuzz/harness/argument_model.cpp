/*
 * Predicts from an argument alone which error it has to raise, as an ExpectedError, or nullopt
 * when it passes. The checks build on one another: class first, then size, emptiness or the
 * terminator, and the first failure is returned, so the order inside a function is also the order
 * of errors it predicts. Array classes are judged by isReal, and list contents are read through
 * terminatedList. entryError tests neither class nor terminator; listError covers both and belongs
 * before it.
 */
#include "argument_model.h"

#include <limits>

namespace fuzz {

namespace {

using embedded::Array;
using embedded::ElementClass;

// Held as uint64 so that it compares directly with the saturated product of trueElements.
constexpr std::uint64_t MAX_SAMPLES = 2147483647;

bool isReal(const Array& array, ElementClass elementClass)
{
    return array.elementClass() == elementClass && !array.isComplex() && !array.isSparse();
}

std::string label(const Named& argument)
{
    return std::string(argument.name) + " (input " + std::to_string(argument.position) + ")";
}

}  // namespace

ExpectedError Named::error(const char* mnemonic, std::string message, bool exact) const
{
    return {std::string(module) + ":" + mnemonic, std::move(message), exact};
}

ExpectedError wrongInputCount(const char* module, const char* text)
{
    return {std::string(module) + ":nargin", text, true};
}

ExpectedError tooManyOutputs(const char* module)
{
    return {std::string(module) + ":nargout", "Too many output arguments", true};
}

std::uint64_t trueElements(const Array& array)
{
    std::uint64_t product = 1;
    for (const std::size_t d : array.dims()) {
        // The overflow test keeps a wrapped product from looking small: 4294967296 x 4294967296
        // would wrap to 0 in 64 bits and pass the size limit, but here gives the largest uint64.
        if (__builtin_mul_overflow(product, std::uint64_t{d}, &product))
            return std::numeric_limits<std::uint64_t>::max();
    }
    return product;
}

std::optional<ExpectedError> doubleError(const Named& argument)
{
    if (isReal(argument.array, ElementClass::Double))
        return std::nullopt;
    return argument.error("notDouble", label(argument) + " must be a real, non-sparse double array.",
                          true);
}

std::optional<ExpectedError> int32Error(const Named& argument)
{
    if (isReal(argument.array, ElementClass::Int32))
        return std::nullopt;
    return argument.error("notInt32", label(argument) + " must be a real int32 array.", true);
}

std::optional<ExpectedError> signalError(const Named& signal)
{
    // The class goes first, so an oversized array of another class is expected to raise notDouble,
    // not tooLarge.
    if (auto error = doubleError(signal))
        return error;
    if (trueElements(signal.array) > MAX_SAMPLES)
        return signal.error("tooLarge", label(signal) + " has more than 2147483647 elements.", true);
    return std::nullopt;
}

std::optional<ExpectedError> emptyError(const Named& argument)
{
    if (argument.array.elements() != 0)
        return std::nullopt;
    return argument.error("empty", label(argument) + " must have at least one element.", true);
}

std::optional<ExpectedError> doubleScalarError(const Named& argument)
{
    if (auto error = doubleError(argument))
        return error;
    return emptyError(argument);
}

std::optional<ExpectedError> int32ScalarError(const Named& argument)
{
    if (auto error = int32Error(argument))
        return error;
    return emptyError(argument);
}

std::vector<std::int32_t> terminatedList(const Array& list)
{
    std::vector<std::int32_t> entries;
    for (const std::int32_t value : list.values<std::int32_t>()) {
        entries.push_back(value);
        // The -1 is stored before the loop ends, so callers can tell a terminated list by its last
        // entry: 3, 7, -1, 9 gives 3, 7, -1, while 3, 7 comes back whole.
        if (value == -1)
            break;
    }
    return entries;
}

std::optional<ExpectedError> listError(const Named& list)
{
    if (auto error = int32Error(list))
        return error;
    const std::vector<std::int32_t> entries = terminatedList(list.array);
    // An empty array gives no entries, and back() needs at least one; it too ends in noTerminator.
    if (!entries.empty() && entries.back() == -1)
        return std::nullopt;
    return list.error("noTerminator", label(list) + " holds no terminator -1.", true);
}

std::optional<ExpectedError> entryError(const Named& list, std::int32_t low, std::int32_t high,
                                        bool ascending)
{
    const std::vector<std::int32_t> entries = terminatedList(list.array);
    // The bound leaves out the last entry, which is the terminator, and i + 1 avoids the wrap that
    // size() - 1 would have on an empty list. With ascending set, 2, 5, 5, -1 fails at i = 2 and
    // is reported as element 3.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const bool outside = entries[i] < low || entries[i] > high;
        const bool notRising = ascending && i > 0 && entries[i] <= entries[i - 1];
        if (outside || notRising)
            return list.error("badEntry", label(list) + " element " + std::to_string(i + 1) +
                                              " is " + std::to_string(entries[i]));
    }
    return std::nullopt;
}

}  // namespace fuzz
