#include "plain_lists.h"

#include "breakpoint.h"

namespace bench {

int plainCopyList(const std::int32_t* source, std::int32_t* destination)
{
    std::int64_t i = 0;
    for (; source[i] != LIST_END; ++i)
        destination[i] = source[i];
    destination[i] = LIST_END;
    return 0;
}

// breakpoint/merge_lists.cpp but for the rounds of appendBelow.

namespace {

// Appends source entries to merged from slot o on, while each is neither
// LIST_END nor at or above `limit` and there is room; returns the source
// position reached. Reads no element past the first one that stops it.
inline std::int64_t appendBelow(const std::int32_t* source, std::int64_t from, std::int64_t limit,
                                std::int32_t* merged, std::int64_t& o, std::int64_t room)
{
    std::int64_t p = from;
    for (; o < room; ++p, ++o) {
        const std::int32_t a = source[p];
        if (a == LIST_END || a >= limit)
            return p;
        merged[o] = a;
    }
    return p;
}

}  // namespace

int plainMergeLists(const std::int32_t* breakpoints, const std::int32_t* extrema,
               std::int32_t tolerance, std::int32_t count, std::int32_t* merged)
{
    // Window bounds are formed in 64 bits: a - tolerance and a + tolerance
    // compare with their true values for every int32 entry and tolerance.
    constexpr std::int64_t ABOVE_EVERY_ENTRY = std::int64_t{1} << 32;
    std::int64_t s = 0;
    std::int64_t o = 0;
    const std::int64_t room = count;

    for (std::int64_t p = 0; breakpoints[p] != LIST_END;) {
        const std::int64_t a = breakpoints[p];
        const std::int64_t low = a - tolerance;
        const std::int64_t high = a + tolerance;
        for (; extrema[s] != LIST_END && extrema[s] <= high; ++s) {
            if (extrema[s] < low) {
                if (o >= room)
                    return STATUS_NO_ROOM;
                merged[o++] = extrema[s];
            }
        }
        if (o >= room)
            return STATUS_NO_ROOM;
        merged[o++] = static_cast<std::int32_t>(a);
        ++p;

        // The primary entries that follow with a + tolerance below the next
        // secondary entry (all of them once the secondary list is done) judge
        // no secondary entry: they are written in one run.
        const std::int64_t below = (extrema[s] == LIST_END ? ABOVE_EVERY_ENTRY : extrema[s]) - tolerance;
        if (breakpoints[p] != LIST_END && breakpoints[p] < below) {
            p = appendBelow(breakpoints, p, below, merged, o, room);
            if (breakpoints[p] != LIST_END && breakpoints[p] < below)
                return STATUS_NO_ROOM;  // stopped for want of room
        }
    }

    // The secondary entries left when the primary list ends are appended
    // without comparison.
    s = appendBelow(extrema, s, ABOVE_EVERY_ENTRY, merged, o, room);
    if (extrema[s] != LIST_END || o >= room)
        return STATUS_NO_ROOM;
    merged[o] = LIST_END;
    return 0;
}

}  // namespace bench
