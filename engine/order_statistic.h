// The k-th smallest of many values, exactly, in a few streaming passes
// instead of a selection over all of them: a strided sample of 4096 values,
// sorted, gives two of them, lo and hi, some standard deviations of the
// sample's rank on either side of the k-th; one pass counts the values below
// and at lo and hi, and where the k-th lies strictly between them a second
// pass copies just those between (a few per cent) for std::nth_element. A
// bracket that misses (a sample unlike the whole) costs a selection over all
// values, never a wrong one: the value found does not depend on the sample.
#ifndef ENGINE_ORDER_STATISTIC_H
#define ENGINE_ORDER_STATISTIC_H

#include <cstddef>
#include <vector>

// The k-th smallest (1 <= k <= count) of the values in memory[0, size)
// that are not NaN and of those of `more`, `count` in all. memory past
// `size` is the work's: it grows as needed, and memory[0, size) stays.
double kthSmallest(std::vector<double>& memory, std::size_t size, const std::vector<double>& more,
                   std::size_t count, std::size_t k);

// memory, grown to at least `size` values (those it holds stay, and are not
// written again when it is large enough already).
double* roomFor(std::vector<double>& memory, std::size_t size);

#endif  // ENGINE_ORDER_STATISTIC_H
