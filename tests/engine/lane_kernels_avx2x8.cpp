// The eight-lane kernels on AVX2 registers (two per vector), for the unit
// tests only: the templates of the AVX-512 kernels at the same width and
// vectors in flight (lane_kernels.cpp, lane_kernels_windows.cpp), so that
// the eight-lane logic is tested on processors without AVX-512 too. The
// engine never chooses them, so it does not carry them (they were about
// half of its kernels' compile time); this file hands them to it before
// main (lane_kernels.h).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_kernel_windows.h"

namespace engine::lanes {

namespace {

#ifdef LANES_AVX
__attribute__((target("avx2"))) void avx2x8Unweighted(const Group& g, double* rows)
{
    runGroup<8, 2, UnweightedChains<8, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2x8Weighted(const Group& g, double* rows)
{
    runGroup<8, 2, WeightedChains<8, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2x8UnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 2, UnweightedWindowChains<8, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2x8WeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 2, WeightedWindowChains<8, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2x8NarrowUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 1, UnweightedWindowChains<8, 1>>(g, rows);
}

__attribute__((target("avx2"))) void avx2x8NarrowWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<8, 1, WeightedWindowChains<8, 1>>(g, rows);
}

constexpr KernelCode AVX2X8{{avx2x8Unweighted, avx2x8Weighted, 16},
                            {avx2x8UnweightedWindows, avx2x8WeightedWindows, 8, avx2x8NarrowUnweightedWindows,
                             avx2x8NarrowWeightedWindows}};

// Set during static initialisation, before main and before any test runs.
[[maybe_unused]] const bool installed = (avx2x8Code = &AVX2X8, true);
#endif

}  // namespace

}  // namespace engine::lanes
