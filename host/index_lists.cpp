/*
 * Validates index lists in two stages. listLength proves the array is int32 and finds the
 * terminator; its result then bounds the range and order checks, which read the entries without a
 * type check of their own, so it has to run first on the same array.
 */
#include "gateway_support.h"

#include "breakpoint.h"

namespace {

const std::int32_t* entries(const Argument& list)
{
    return static_cast<const std::int32_t*>(mxGetData(list.array));
}

// Element numbers in messages count from 1, as the user indexes arrays.
[[noreturn]] void raiseBadEntry(const Argument& list, std::size_t index, const char* rule,
                                std::int32_t low, std::int32_t high)
{
    raiseError(list.module, "badEntry", "%s (input %d) element %llu is %d; entries must %s%d to %d.",
               list.name, list.position, static_cast<unsigned long long>(index + 1),
               static_cast<int>(entries(list)[index]), rule, static_cast<int>(low),
               static_cast<int>(high));
}

void checkEntries(const Argument& list, std::size_t length, std::int32_t low, std::int32_t high,
                  bool ascending)
{
    const std::int32_t* entry = entries(list);
    for (std::size_t i = 0; i < length; ++i) {
        // Range comes before order, so an entry breaking both rules is reported for its range.
        // When low exceeds high, only an empty list passes.
        if (entry[i] < low || entry[i] > high)
            raiseBadEntry(list, i, "lie from ", low, high);
        // Equal neighbours fail too: 3, 7, 7 stops at i = 2, reported as element 3.
        if (ascending && i > 0 && entry[i] <= entry[i - 1])
            raiseBadEntry(list, i, "be strictly ascending, from ", low, high);
    }
}

}  // namespace

std::size_t listLength(const Argument& list)
{
    requireRealInt32(list);
    const std::size_t elements = mxGetNumberOfElements(list.array);
    const std::int32_t* entry = entries(list);
    for (std::size_t i = 0; i < elements; ++i) {
        // The terminator is not counted: 4, 9, -1, 0 gives 2, and what follows it is never
        // examined.
        if (entry[i] == LIST_END)
            return i;
    }
    raiseError(list.module, "noTerminator", "%s (input %d) holds no terminator -1.", list.name,
               list.position);
}

void requireEntriesWithin(const Argument& list, std::size_t length, std::int32_t low,
                          std::int32_t high)
{
    checkEntries(list, length, low, high, false);
}

void requireAscendingWithin(const Argument& list, std::size_t length, std::int32_t low,
                            std::int32_t high)
{
    checkEntries(list, length, low, high, true);
}
