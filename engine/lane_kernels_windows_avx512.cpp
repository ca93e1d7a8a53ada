// The AVX-512 kernels of the windows of one trace (lane_kernels_windows.cpp
// has the others and the table): a file of their own because they take as
// long to compile as all the others together, so that parallel builds
// compile the two halves side by side.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_kernel_windows.h"

namespace engine::lanes {

#ifdef LANES_AVX
namespace {

__attribute__((target("avx512f"))) void avx512UnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 2, UnweightedWindowChains<8, 2>>(g, rows);
}

__attribute__((target("avx512f"))) void avx512WeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 2, WeightedWindowChains<8, 2>>(g, rows);
}

__attribute__((target("avx512f"))) void avx512NarrowUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 1, UnweightedWindowChains<8, 1>>(g, rows);
}

__attribute__((target("avx512f"))) void avx512NarrowWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 1, WeightedWindowChains<8, 1>>(g, rows);
}

}  // namespace

const WindowEntry avx512Windows{avx512UnweightedWindows, avx512WeightedWindows, 8, avx512NarrowUnweightedWindows,
                                avx512NarrowWeightedWindows};
#endif

}  // namespace engine::lanes
