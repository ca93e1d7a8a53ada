// The list copy and the merge with their runs copied one entry per round:
// the yardsticks that show what the library's four-entry rounds gain. Both
// give the very same lists as the library's routines.
#ifndef BENCH_PLAIN_LISTS_H
#define BENCH_PLAIN_LISTS_H

#include <cstdint>

namespace bench {

int plainCopyList(const std::int32_t* source, std::int32_t* destination);

int plainMergeLists(const std::int32_t* breakpoints, const std::int32_t* extrema,
                    std::int32_t tolerance, std::int32_t count, std::int32_t* merged);

}  // namespace bench

#endif  // BENCH_PLAIN_LISTS_H
