// The kernels of the windows of one trace (lane_kernel_windows.h), once per
// width and instruction set as in lane_kernels.cpp, each also with half its
// vectors for a last group of few windows; a file of their own, and the
// AVX-512 ones one more (lane_kernels_windows_avx512.cpp, about half the
// compile time of the lot), so that the kernels compile side by side.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_kernel_windows.h"

namespace engine::lanes {

namespace {

void scalarUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<1, 4, UnweightedWindowChains<1, 4>>(g, rows);
}

void scalarWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<1, 4, WeightedWindowChains<1, 4>>(g, rows);
}

void scalarNarrowUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<1, 2, UnweightedWindowChains<1, 2>>(g, rows);
}

void scalarNarrowWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<1, 2, WeightedWindowChains<1, 2>>(g, rows);
}

#ifdef LANES_X86
__attribute__((target("sse2"))) void sse2UnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<2, 4, UnweightedWindowChains<2, 4>>(g, rows);
}

__attribute__((target("sse2"))) void sse2WeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<2, 4, WeightedWindowChains<2, 4>>(g, rows);
}

__attribute__((target("sse2"))) void sse2NarrowUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<2, 2, UnweightedWindowChains<2, 2>>(g, rows);
}

__attribute__((target("sse2"))) void sse2NarrowWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<2, 2, WeightedWindowChains<2, 2>>(g, rows);
}
#endif

#ifdef LANES_AVX
__attribute__((target("avx2"))) void avx2UnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<4, 2, UnweightedWindowChains<4, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2WeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<4, 2, WeightedWindowChains<4, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2NarrowUnweightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<4, 1, UnweightedWindowChains<4, 1>>(g, rows);
}

__attribute__((target("avx2"))) void avx2NarrowWeightedWindows(const WindowGroup& g, double* rows)
{
    runWindowGroup<4, 1, WeightedWindowChains<4, 1>>(g, rows);
}
#endif

constexpr WindowEntry SCALAR{scalarUnweightedWindows, scalarWeightedWindows, 2, scalarNarrowUnweightedWindows,
                             scalarNarrowWeightedWindows};
#ifdef LANES_X86
constexpr WindowEntry SSE2{sse2UnweightedWindows, sse2WeightedWindows, 4, sse2NarrowUnweightedWindows,
                           sse2NarrowWeightedWindows};
#endif
#ifdef LANES_AVX
constexpr WindowEntry AVX2{avx2UnweightedWindows, avx2WeightedWindows, 4, avx2NarrowUnweightedWindows,
                           avx2NarrowWeightedWindows};
#endif

}  // namespace

const WindowEntry* windowEntry(LaneKernel kernel)
{
    switch (kernel) {
    case LaneKernel::scalar:
        return &SCALAR;
#ifdef LANES_X86
    case LaneKernel::sse2:
        return &SSE2;
#endif
#ifdef LANES_AVX
    case LaneKernel::avx2:
        return &AVX2;
    case LaneKernel::avx512:
        return &avx512Windows;
    case LaneKernel::avx2x8:
        return avx2x8Code != nullptr ? &avx2x8Code->windows : nullptr;
#endif
    default:
        return nullptr;
    }
}

}  // namespace engine::lanes
