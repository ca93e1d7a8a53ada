// Step statistics of many traces at once, side by side in SIMD lanes.
//
// Idea: the statistic of one trace (breakpoint's stepStatistic) is a serial
// chain: each running difference waits for the one before it, three
// dependent additions per sample, so one trace runs at the adder's latency
// however wide the processor is. Independent traces have independent chains.
// Here lane k of a vector register carries the chain of trace k, and the
// processor advances G traces per step, where G is the group size of the
// kernel (see below). Every lane does exactly the single-trace operations in
// exactly their order, with IEEE + - * / on doubles and no contraction into
// fused multiply-adds (the file is built with -ffp-contract=off), so each
// lane yields, bit for bit, the doubles stepStatistic gives for that trace
// alone; nothing is reassociated or approximated. One freedom remains, as
// in any build of stepStatistic: where two NaNs of different sign meet in
// one addition (an input NaN and the NaN of, say, inf - inf), the result is
// the NaN of whichever operand the compiler placed first, so a NaN may come
// out with the other sign. It is a NaN all the same; every other value is
// identical.
//
// Layout: a lane needs its samples interleaved (sample j of lane k at
// j * G + k). The traces are interleaved chunk by chunk into a small scratch
// buffer that stays in the core's caches, the mirror reflection at both ends
// of each trace is done while interleaving (so the chain loop has no
// branches), and the results leave the registers through in-register
// transposes straight into each trace's own output. Traces of different
// lengths share a group: each lane carries its own reflection, lanes that
// are done compute on and are simply not stored. The traces of a call are
// grouped by form and length (shortest first), so lanes of one group have
// similar lengths and little is wasted.
//
// Kernels: scalar (four chains of plain doubles, any processor), SSE2 (pairs;
// the baseline of x86-64 and of the 32-bit SSE2 builds), AVX2 (four lanes),
// AVX-512 (eight lanes), the wider ones chosen at run time when the
// processor has them. 32-bit Windows builds use only scalar and SSE2 code:
// their compiler does not keep the stack 32-byte aligned for AVX spills.
//
// Cost: per sample, a lane's share of the divider (division stays a
// division, as in the single-trace code; its throughput per instruction is
// about the same at every width, so wider lanes divide more per cycle) and
// one interleaving copy, against three dependent additions for one trace.
// A collection beyond the caches runs at about the speed of copying it,
// whatever the layout. Within the caches, interleaving chunk by chunk
// measured as fast as interleaving whole traces first and faster than
// gathering each step's values from the traces (bench/bench_lanes.cpp,
// bench/lane_layouts.h); unlike the first it needs only a fixed scratch
// (rows for CHUNK positions, not for the whole of every trace).
//
// Windows of one trace: the same lanes can carry the chains of several
// windows of ONE trace instead (stepStatisticWindows), lane k at its own
// window with its own offsets and reflections; a long trace then computes
// the statistics of all its windows at the cost of a few. They come a chunk
// of positions at a time, to a consumer that takes each chunk as it is made
// (lane_kernel_windows.h), so no array of the trace's length is needed.
#ifndef ENGINE_STATISTIC_LANES_H
#define ENGINE_STATISTIC_LANES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace engine {

// Which lane code runs. `best` is the widest this processor and build run.
// `avx2x8` runs the eight-lane code on AVX2 registers (two per vector): it
// is there so that the eight-lane logic is tested on machines without
// AVX-512, is never chosen by `best`, and only the unit tests have its code
// (elsewhere it does not run).
enum class LaneKernel { best, scalar, sse2, avx2, avx512, avx2x8 };

// Status of stepStatisticLanes when its scratch could not grow; nothing is
// computed then.
constexpr int STATUS_LANES_NO_MEMORY = 2;
// Status of stepStatisticLanes when the kernel asked for cannot run here.
constexpr int STATUS_LANES_UNAVAILABLE = 3;

// One trace of a collection and where its statistic goes.
struct LaneTrace {
    const double* signal = nullptr;   // `count` samples
    const double* weights = nullptr;  // `count` weights, or null for the unweighted form
    std::int32_t count = 0;           // 0 or more
    double* statistic = nullptr;      // room for `count` values
};

// A chunk of positions of one window's statistic, as stepStatisticWindows
// hands it over: positions first .. end - 1 (first >= 1), and the value at
// position p in values[(p - first + 2) * valueStride] for p from first - 2
// on (the two before `first` carried over from the chunk before; position 0
// holds the statistic's 0, and the slot before position 0 means nothing).
// The values of the windows of a pass lie interleaved, hence the stride.
// Bit t of flags[b * flagStride] is set when position first - 1 + b *
// block + t (t < block, below end - 1) is a candidate: a value whose
// magnitude reaches the call's bound (NaN never does) and that peaks (above
// the one before and not below the one after if positive, the mirror of
// that otherwise; CandidateScan in candidates.h). A block whose flags are
// all ones (-1) was not tested: each of its positions is to be looked at.
// Bit b % 64 of summary[b / 64 * flagStride] is set where the flags of
// block b are not 0.
// Position end - 1 comes again, with its neighbour after, in the next
// chunk's first block; the last position of the trace is never flagged.
// The pointers hold only during the call.
struct WindowChunk {
    int lane;                    // index of the window in the call's list
    std::int64_t first;
    std::int64_t end;
    const double* values;
    int valueStride;
    const std::int64_t* flags;
    const std::int64_t* summary;
    int flagStride;
    int block;
};

// Receives every chunk of every window, each window's chunks in order of
// position (the windows of one group of lanes interleaved chunk by chunk).
using WindowSink = void (*)(void* context, const WindowChunk& chunk);

// Buffers a thread reuses from call to call (one per thread: not shared).
class LaneScratch {
public:
    LaneScratch();
    ~LaneScratch();
    LaneScratch(const LaneScratch&) = delete;
    LaneScratch& operator=(const LaneScratch&) = delete;

private:
    friend int stepStatisticLanes(std::span<const LaneTrace>, std::int32_t, int*, LaneScratch&,
                                  LaneKernel);
    friend int stepStatisticWindows(const double*, const double*, std::int32_t,
                                    std::span<const std::int32_t>, double, WindowSink, void*,
                                    LaneScratch&, LaneKernel);
    // Room for `doubles` 64-byte aligned doubles and `entries` order entries;
    // false when memory runs out.
    bool reserve(std::size_t doubles, std::size_t entries);
    std::unique_ptr<double[]> block_;
    double* rows_ = nullptr;
    std::size_t rowCapacity_ = 0;
    std::unique_ptr<std::size_t[]> order_;
    std::size_t orderCapacity_ = 0;
};

// Computes, for every trace k, exactly what
//   status[k] = stepStatistic(signal, weights, count, window, statistic)
// computes and returns: the same doubles in statistic[0 .. count-1] and the
// same status (0, or STATUS_WINDOW_TOO_LONG when window > count, writing
// nothing then). A trace of 0 samples gets status 0 for window 0 and writes
// nothing. Traces may mix both forms and any lengths. The caller keeps
// window >= 0, `status` with room for traces.size() entries and outputs that
// overlap no input or other output.
// Returns 0; STATUS_LANES_NO_MEMORY or STATUS_LANES_UNAVAILABLE with nothing
// computed (the statuses are set all the same). Never throws.
int stepStatisticLanes(std::span<const LaneTrace> traces, std::int32_t window, int* status,
                       LaneScratch& scratch, LaneKernel kernel = LaneKernel::best);

// The statistics stepStatistic(signal, weights, count, windows[k], ...)
// would give, for every k, bit for bit, handed to `sink` chunk by chunk
// (see WindowChunk). The windows run in groups of laneGroupSize(kernel)
// lanes, in the order given (a pass costs about the same however many of
// its lanes are used, so a last group of at most half of them runs on the
// kernel's code with half its vectors). The caller keeps count >= 2.
// Returns 0; STATUS_WINDOW_TOO_LONG when a window is not within 1 .. count,
// STATUS_LANES_NO_MEMORY or STATUS_LANES_UNAVAILABLE, with nothing handed
// over then. Never throws (unless the sink does).
int stepStatisticWindows(const double* signal, const double* weights, std::int32_t count,
                         std::span<const std::int32_t> windows, double bound, WindowSink sink,
                         void* context, LaneScratch& scratch, LaneKernel kernel = LaneKernel::best);

// The kernel `best` stands for on this machine and build.
LaneKernel bestLaneKernel();
// Whether `kernel` runs on this machine and build (`best` always does).
bool laneKernelRuns(LaneKernel kernel);
// Traces one pass of `kernel` advances side by side (lanes times the
// vectors it keeps in flight). Callers that split a collection, e.g. over
// threads, best hand it over in multiples of this, of similar lengths.
int laneGroupSize(LaneKernel kernel);
// "scalar", "sse2", "avx2", "avx512", "avx2x8"; `best` names what it stands for.
const char* laneKernelName(LaneKernel kernel);

}  // namespace engine

#endif  // ENGINE_STATISTIC_LANES_H
