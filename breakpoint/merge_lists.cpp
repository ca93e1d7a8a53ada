#include "breakpoint.h"

int mergeLists(const std::int32_t* breakpoints, const std::int32_t* extrema,
               std::int32_t tolerance, std::int32_t count, std::int32_t* merged)
{
    // Window bounds are formed in 64 bits: a - tolerance and a + tolerance
    // compare with their true values for every int32 entry and tolerance.
    std::int64_t s = 0;
    std::int64_t o = 0;
    const std::int64_t room = count;

    for (std::int64_t p = 0; breakpoints[p] != LIST_END; ++p) {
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
    }
    for (; extrema[s] != LIST_END; ++s) {
        if (o >= room)
            return STATUS_NO_ROOM;
        merged[o++] = extrema[s];
    }
    if (o >= room)
        return STATUS_NO_ROOM;
    merged[o] = LIST_END;
    return 0;
}
