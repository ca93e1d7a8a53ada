// The kernels of the lanes statistic: lane_kernel_body.h instantiated once
// per width, each inside functions compiled for its instruction set, and
// the run-time test of what the processor runs.
//
// Vectors in flight per width: enough independent chains to cover the
// adder's latency (three dependent additions per step), few enough that
// the chains and a block of results stay in registers.
// The body's inline functions pass vectors of 32 and 64 bytes by value, which
// GCC notes would change their ABI without AVX; all of them are inlined into
// the functions below, so no such vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_kernel_body.h"

namespace engine::lanes {

namespace {

void scalarUnweighted(const Group& g, double* rows)
{
    runGroup<1, 4, UnweightedChains<1, 4>>(g, rows);
}

void scalarWeighted(const Group& g, double* rows)
{
    runGroup<1, 4, WeightedChains<1, 4>>(g, rows);
}

#ifdef LANES_X86
__attribute__((target("sse2"))) void sse2Unweighted(const Group& g, double* rows)
{
    runGroup<2, 4, UnweightedChains<2, 4>>(g, rows);
}

__attribute__((target("sse2"))) void sse2Weighted(const Group& g, double* rows)
{
    runGroup<2, 4, WeightedChains<2, 4>>(g, rows);
}
#endif

#ifdef LANES_AVX
__attribute__((target("avx2"))) void avx2Unweighted(const Group& g, double* rows)
{
    runGroup<4, 2, UnweightedChains<4, 2>>(g, rows);
}

__attribute__((target("avx2"))) void avx2Weighted(const Group& g, double* rows)
{
    runGroup<4, 2, WeightedChains<4, 2>>(g, rows);
}

__attribute__((target("avx512f"))) void avx512Unweighted(const Group& g, double* rows)
{
    runGroup<8, 2, UnweightedChains<8, 2>>(g, rows);
}

__attribute__((target("avx512f"))) void avx512Weighted(const Group& g, double* rows)
{
    runGroup<8, 2, WeightedChains<8, 2>>(g, rows);
}
#endif

constexpr KernelEntry SCALAR{scalarUnweighted, scalarWeighted, 4};
#ifdef LANES_X86
constexpr KernelEntry SSE2{sse2Unweighted, sse2Weighted, 8};
#endif
#ifdef LANES_AVX
constexpr KernelEntry AVX2{avx2Unweighted, avx2Weighted, 8};
constexpr KernelEntry AVX512{avx512Unweighted, avx512Weighted, 16};
#endif

}  // namespace

const KernelCode* avx2x8Code = nullptr;

const KernelEntry* kernelEntry(LaneKernel kernel)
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
        return &AVX512;
    case LaneKernel::avx2x8:
        return avx2x8Code != nullptr ? &avx2x8Code->statistic : nullptr;
#endif
    default:
        return nullptr;
    }
}

bool processorRuns(LaneKernel kernel)
{
#ifdef LANES_X86
    __builtin_cpu_init();
#endif
    switch (kernel) {
    case LaneKernel::scalar:
        return true;
#ifdef LANES_X86
    case LaneKernel::sse2:
        return __builtin_cpu_supports("sse2");
#endif
#ifdef LANES_AVX
    case LaneKernel::avx2:
    case LaneKernel::avx2x8:
        return __builtin_cpu_supports("avx2");
    case LaneKernel::avx512:
        return __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

}  // namespace engine::lanes
