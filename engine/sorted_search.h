// Membership in a sorted array for values asked in ascending order.
//
// A binary search of the whole array for each value jumps through memory
// far apart (a hundred thousand breakpoints looked up among a few hundred
// thousand candidates' cuts at 10^7 samples: a cache miss at nearly every
// step). Searching forward from where the last value was found instead,
// galloping (steps of 1, 2, 4, ... until one passes the value, then halving
// within the last step), walks the array once for ascending values, through
// neighbouring memory, at O(log gap) steps per value. The answer is exactly
// std::binary_search's, in whatever order the values come: a value below
// the last one asked starts again from the beginning.
#ifndef ENGINE_SORTED_SEARCH_H
#define ENGINE_SORTED_SEARCH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Whether `value` is in `sorted` (ascending), searched from `from` on, which
// is left at the first element not below it (its index, or the size).
inline bool foundFrom(const std::vector<std::int64_t>& sorted, std::size_t& from, std::int64_t value)
{
    const std::size_t n = sorted.size();
    if (from > n || (from > 0 && sorted[from - 1] >= value)) {
        from = 0;
    }
    if (from < n && sorted[from] < value) {
        // sorted[low] < value: the first element not below it lies after low.
        std::size_t low = from;
        std::size_t step = 1;
        while (step < n - low && sorted[low + step] < value) {
            low = low + step;
            step = step * 2;
        }
        const std::size_t high = step < n - low ? low + step : n;
        from = static_cast<std::size_t>(std::lower_bound(sorted.begin() + static_cast<std::ptrdiff_t>(low + 1),
                                                         sorted.begin() + static_cast<std::ptrdiff_t>(high), value) -
                                        sorted.begin());
    }
    return from < n && sorted[from] == value;
}

#endif  // ENGINE_SORTED_SEARCH_H
