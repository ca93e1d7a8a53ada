#include "breakpoint.h"

int copyList(const std::int32_t* source, std::int32_t* destination)
{
    // Four entries per round. Every entry keeps its own terminator test, so
    // no element past the terminator is read, but three of every four go
    // without the loop's index update and jump back: 1.2 to 1.4 times as
    // fast as one entry per round while the list sits in the caches, about
    // as fast once memory binds (benchmark plain:copyList,
    // bench/plain_lists.cpp).
    std::int64_t i = 0;
    for (;; i += 4) {
        if (source[i] == LIST_END)
            break;
        destination[i] = source[i];
        if (source[i + 1] == LIST_END) {
            i += 1;
            break;
        }
        destination[i + 1] = source[i + 1];
        if (source[i + 2] == LIST_END) {
            i += 2;
            break;
        }
        destination[i + 2] = source[i + 2];
        if (source[i + 3] == LIST_END) {
            i += 3;
            break;
        }
        destination[i + 3] = source[i + 3];
    }
    destination[i] = LIST_END;
    return 0;
}
