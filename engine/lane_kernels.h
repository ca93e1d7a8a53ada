// Internal to the lanes statistic: what one pass over a group of traces
// gets, and the table of compiled kernels (lane_kernels.cpp) with their
// run-time choice.
#ifndef ENGINE_LANE_KERNELS_H
#define ENGINE_LANE_KERNELS_H

#include "statistic_lanes.h"

#include <cstddef>
#include <cstdint>

// The instruction sets this build has code for: x86 has SSE2 code, and AVX
// code unless it is 32-bit Windows, whose compilers do not realign the
// stack for 32-byte AVX spills.
#if defined(__x86_64__) || defined(__i386__)
#define LANES_X86 1
#if !(defined(_WIN32) && defined(__i386__))
#define LANES_AVX 1
#endif
#endif

namespace engine::lanes {

// The most traces any kernel runs side by side.
constexpr int MAX_GROUP = 16;

// Positions each stream of rows is interleaved for at a time (a multiple of
// every lane width): enough to spread the chunk's fixed cost, small enough
// for the rows to stay in the core's caches.
constexpr std::int64_t CHUNK = 512;

// A pass over the windows of one trace (lane_kernel_windows.h) hands its
// values and flags over WINDOW_CHUNK positions at a time (each hand-over
// has a cost of its own, per lane), and interleaves its two streams of rows
// WINDOW_ROWS positions at a time (a divisor of WINDOW_CHUNK and a multiple
// of every lane width): at 128 the rows of 8 lanes (16 KB) stay in the
// first-level cache; at 512 they do not, and a pass of 8 windows took about
// 10 % longer (measured at 10^6 samples, AVX2).
constexpr std::int64_t WINDOW_CHUNK = 512;
constexpr std::int64_t WINDOW_ROWS = 128;

struct GroupLane {
    const double* signal;
    const double* weights;   // null in the unweighted form
    std::int64_t count;
    double* statistic;       // null for a lane that only fills the group
};

// One pass: `size` lanes (the kernel's group size). Lanes that only fill the
// group repeat lane 0's input and have no output. Every lane with output
// has 1 <= window <= count, or window 0.
struct Group {
    GroupLane lanes[MAX_GROUP];
    int size;
    std::int64_t window;
    std::int64_t shortest;   // least count of the group's lanes
    std::int64_t longest;    // greatest count
};

// Runs one group with `rows` (64-byte aligned) of scratchDoubles(size) doubles.
using GroupKernel = void (*)(const Group& group, double* rows);

// Doubles of scratch a kernel of `groupSize` lanes needs, whatever the
// window: three streams of CHUNK rows for the signal and as many for the
// weights.
constexpr std::size_t scratchDoubles(int groupSize)
{
    return 2 * 3 * static_cast<std::size_t>(CHUNK) * static_cast<std::size_t>(groupSize);
}

// Windows of one trace side by side (lane_kernel_windows.h): lane k runs
// window windows[k]; lanes from `lanes` on only fill the group (they repeat
// lane 0's window) and deliver nothing. Every window is 1 .. count, count >= 2.
struct WindowGroup {
    const double* signal;
    const double* weights;   // null in the unweighted form
    std::int64_t count;
    std::int64_t windows[MAX_GROUP];
    int lanes;
    int firstLane;           // index in the call's list of the window of lane 0
    double bound;            // a position is flagged where its |value| reaches it and peaks
    WindowSink sink;         // statistic_lanes.h
    void* context;
};

using WindowKernel = void (*)(const WindowGroup& group, double* rows);

// Doubles of scratch a window kernel of `groupSize` lanes needs: four
// streams of WINDOW_ROWS rows, an output buffer of WINDOW_CHUNK + 8 values
// per lane, flags (64 bits: a bit per position) per lane and block of
// positions, at most one block per position, and their summary (a bit per
// block).
constexpr std::size_t windowScratchDoubles(int groupSize)
{
    const auto lanes = static_cast<std::size_t>(groupSize);
    const auto rows = static_cast<std::size_t>(WINDOW_ROWS);
    const auto chunk = static_cast<std::size_t>(WINDOW_CHUNK);
    return 4 * rows * lanes + (chunk + 8) * lanes + chunk * lanes + (chunk / 64 + 1) * lanes;
}

struct KernelEntry {
    GroupKernel unweighted;
    GroupKernel weighted;
    int groupSize;
};

// The windows code of a kernel (lane_kernels_windows.cpp), with groupSize
// lanes, and the same with half the vectors in flight for a last group of
// at most narrowSize windows (half the work of a full pass).
struct WindowEntry {
    WindowKernel unweighted;
    WindowKernel weighted;
    int narrowSize;
    WindowKernel narrowUnweighted;
    WindowKernel narrowWeighted;
};

#ifdef LANES_AVX
// The AVX-512 windows code (lane_kernels_windows_avx512.cpp).
extern const WindowEntry avx512Windows;
#endif

// The eight-lane code on AVX2 registers (LaneKernel::avx2x8) is there only so
// that the unit tests run the eight-lane logic on processors without
// AVX-512; `best` never chooses it, so the engine carries none. The unit
// tests compile it (tests/engine/lane_kernels_avx2x8.cpp) and set this
// before main; while it is null, kernelEntry and windowEntry give null for
// avx2x8, as for any kernel a build has no code for.
struct KernelCode {
    KernelEntry statistic;
    WindowEntry windows;
};
extern const KernelCode* avx2x8Code;

// The entry of a concrete kernel (not `best`); null when this build has no
// such code.
const KernelEntry* kernelEntry(LaneKernel kernel);
const WindowEntry* windowEntry(LaneKernel kernel);

// Whether the processor runs `kernel` (a concrete one this build has).
bool processorRuns(LaneKernel kernel);

}  // namespace engine::lanes

#endif  // ENGINE_LANE_KERNELS_H
