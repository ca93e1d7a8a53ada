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

// The code of the pass that counts and copies: the widest the processor
// runs, or SSE2 (plain where the build has none), for tests.
enum class SelectionCode { best, narrow };

// The k-th smallest (1 <= k <= count) of the values in memory[0, size)
// that are not NaN and of those of `more`, `count` in all. memory past
// `size` is the work's: it grows as needed, and memory[0, size) stays.
double kthSmallest(std::vector<double>& memory, std::size_t size, const std::vector<double>& more,
                   std::size_t count, std::size_t k, SelectionCode code = SelectionCode::best);

// The memory kthSmallest takes for `size` values of its own and their
// selection when its bracket holds: the values, the sample and those
// between the bracket's ends (a few per cent of them; an eighth here).
// Reserved at once, it spares the copy of every value into a larger block
// (and the pages of both at the same time) when the selection starts.
std::size_t selectionMemory(std::size_t size);

// memory, grown to at least `size` values (those it holds stay, and are not
// written again when it is large enough already).
double* roomFor(std::vector<double>& memory, std::size_t size);

#endif  // ENGINE_ORDER_STATISTIC_H
