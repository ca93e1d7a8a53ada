// The refinement done the plain way: every candidate of every breakpoint
// sums and squares its two segments in fresh passes. The yardstick for the
// library's single-sweep refinement, which must give the very same list.
#ifndef BENCH_STRAIGHTFORWARD_REFINE_H
#define BENCH_STRAIGHTFORWARD_REFINE_H

#include <cstdint>

namespace bench {

void straightforwardRefine(const double* signal, std::int32_t count, const std::int32_t* breakpoints,
                           std::int32_t* refined);

}  // namespace bench

#endif  // BENCH_STRAIGHTFORWARD_REFINE_H
