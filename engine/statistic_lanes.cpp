// The lanes statistic's driver: statuses, grouping by form and length, the
// scratch, and the choice of kernel. The idea is in statistic_lanes.h, the
// arithmetic in lane_kernel_body.h.
#include "statistic_lanes.h"

#include "breakpoint.h"
#include "lane_kernels.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <tuple>
#include <utility>

namespace engine {

LaneScratch::LaneScratch() = default;
LaneScratch::~LaneScratch() = default;

// Both buffers only grow, and what they held is dropped rather than copied, so no call may count
// on rows or order left by an earlier one. Each capacity is raised only after its allocation has
// succeeded: on false the members still describe buffers that exist.
bool LaneScratch::reserve(std::size_t doubles, std::size_t entries)
{
    if (doubles > rowCapacity_) {
        // Aligned by hand: not every target has an aligned allocator.
        constexpr std::size_t alignment = 64 / sizeof(double);
        // The spare 8 doubles pay for the shift to a 64-byte boundary below, which skips at most
        // 7.
        std::unique_ptr<double[]> block(new (std::nothrow) double[doubles + alignment]);
        if (!block)
            return false;
        const auto address = reinterpret_cast<std::uintptr_t>(block.get());
        // For an address with remainder 16, 64 - 16 = 48 bytes, so 6 doubles are skipped. The
        // outer % 64 turns the 64 of an already aligned address into 0. The pointer stays good
        // after the move below, which hands over the block without relocating it.
        rows_ = block.get() + (64 - address % 64) % 64 / sizeof(double);
        block_ = std::move(block);
        rowCapacity_ = doubles;
    }
    if (entries > orderCapacity_) {
        std::unique_ptr<std::size_t[]> order(new (std::nothrow) std::size_t[entries]);
        if (!order)
            return false;
        order_ = std::move(order);
        orderCapacity_ = entries;
    }
    return true;
}

int stepStatisticLanes(std::span<const LaneTrace> traces, std::int32_t window, int* status,
                       LaneScratch& scratch, LaneKernel kernel)
{
    std::size_t live = 0;
    for (std::size_t k = 0; k < traces.size(); ++k) {
        // Set before any early return, so the caller can read every status even when no kernel
        // runs or memory runs out.
        status[k] = window > traces[k].count ? STATUS_WINDOW_TOO_LONG : 0;
        if (status[k] == 0 && traces[k].count > 0)
            ++live;
    }
    if (kernel == LaneKernel::best)
        kernel = bestLaneKernel();
    const lanes::KernelEntry* entry = lanes::kernelEntry(kernel);
    if (entry == nullptr || !lanes::processorRuns(kernel))
        return STATUS_LANES_UNAVAILABLE;
    // Tested after the kernel, so an unavailable kernel is reported even when there is nothing to
    // compute.
    if (live == 0)
        return 0;
    if (!scratch.reserve(lanes::scratchDoubles(entry->groupSize), live))
        return STATUS_LANES_NO_MEMORY;

    // Unweighted before weighted, shortest first, then in input order: the
    // groups and so the work done are the same from run to run.
    std::size_t* order = scratch.order_.get();
    // The condition must match the one that counted `live`: the order buffer was reserved for
    // exactly that many entries.
    for (std::size_t k = 0, next = 0; k < traces.size(); ++k)
        if (status[k] == 0 && traces[k].count > 0)
            order[next++] = k;
    // The index as last part makes every key distinct, so std::sort, which is not stable, still
    // has only one possible outcome.
    auto key = [&](std::size_t k) {
        return std::make_tuple(traces[k].weights != nullptr, traces[k].count, k);
    };
    std::sort(order, order + live, [&](std::size_t a, std::size_t b) { return key(a) < key(b); });

    // With groups of 4, six unweighted and three weighted traces run as 4, 2 and 3 lanes: the
    // change of form ends the second group early. The first trace always matches its own form, so
    // each pass takes at least one and the loop ends.
    for (std::size_t first = 0; first < live;) {
        const bool weighted = traces[order[first]].weights != nullptr;
        lanes::Group group{};
        group.size = entry->groupSize;
        group.window = window;
        int lanes = 0;
        for (; lanes < group.size && first + lanes < live; ++lanes) {
            const LaneTrace& t = traces[order[first + lanes]];
            if ((t.weights != nullptr) != weighted)
                break;
            group.lanes[lanes] = {t.signal, t.weights, t.count, t.statistic};
        }
        // The lanes left over repeat the first one's input and store nothing.
        for (int k = lanes; k < group.size; ++k)
            group.lanes[k] = {group.lanes[0].signal, group.lanes[0].weights, group.lanes[0].count,
                              nullptr};
        // Sorting by length within a form puts the extremes at the ends. The longest is at lanes -
        // 1, not at the last slot, since the filler lanes repeat the shortest trace.
        group.shortest = group.lanes[0].count;
        group.longest = group.lanes[lanes - 1].count;
        (weighted ? entry->weighted : entry->unweighted)(group, scratch.rows_);
        first += static_cast<std::size_t>(lanes);
    }
    return 0;
}

int stepStatisticWindows(const double* signal, const double* weights, std::int32_t count,
                         std::span<const std::int32_t> windows, double bound, WindowSink sink,
                         void* context, LaneScratch& scratch, LaneKernel kernel)
{
    // All windows are checked before the first pass, so a bad one late in the list cannot leave
    // the sink with half a result.
    for (const std::int32_t window : windows)
        if (window < 1 || window > count)
            return STATUS_WINDOW_TOO_LONG;
    if (kernel == LaneKernel::best)
        kernel = bestLaneKernel();
    const lanes::KernelEntry* entry = lanes::kernelEntry(kernel);
    const lanes::WindowEntry* code = lanes::windowEntry(kernel);
    if (entry == nullptr || code == nullptr || !lanes::processorRuns(kernel))
        return STATUS_LANES_UNAVAILABLE;
    const auto size = static_cast<std::size_t>(entry->groupSize);
    // Sized once for the full group; narrow passes use the same rows. No order entries are needed,
    // as the windows run in the order given.
    if (!scratch.reserve(lanes::windowScratchDoubles(static_cast<int>(size)), 0))
        return STATUS_LANES_NO_MEMORY;

    // With a group of 8 and a narrow size of 4, eleven windows take a full pass of 8 and a narrow
    // one of 3, whose fourth lane repeats window 8.
    for (std::size_t first = 0; first < windows.size(); first += size) {
        const std::size_t lanesHere = std::min(size, windows.size() - first);
        const bool narrow = lanesHere <= static_cast<std::size_t>(code->narrowSize);
        const int groupSize = narrow ? code->narrowSize : entry->groupSize;
        lanes::WindowGroup group{};
        group.signal = signal;
        group.weights = weights;
        group.count = count;
        // Counts the real lanes only, without the fillers; firstLane is the place of lane 0 in the
        // caller's list.
        group.lanes = static_cast<int>(lanesHere);
        group.firstLane = static_cast<int>(first);
        group.bound = bound;
        group.sink = sink;
        group.context = context;
        for (int k = 0; k < groupSize; ++k)
            group.windows[k] = windows[first + (static_cast<std::size_t>(k) < lanesHere ? k : 0)];
        const lanes::WindowKernel run =
            narrow ? (weights != nullptr ? code->narrowWeighted : code->narrowUnweighted)
                   : (weights != nullptr ? code->weighted : code->unweighted);
        run(group, scratch.rows_);
    }
    return 0;
}

LaneKernel bestLaneKernel()
{
    // Widest first, so the first that runs wins. Only concrete kernels are asked about, and scalar
    // is returned without a test.
    for (const LaneKernel kernel : {LaneKernel::avx512, LaneKernel::avx2, LaneKernel::sse2})
        if (laneKernelRuns(kernel))
            return kernel;
    return LaneKernel::scalar;
}

bool laneKernelRuns(LaneKernel kernel)
{
    return kernel == LaneKernel::best ||
           (lanes::kernelEntry(kernel) != nullptr && lanes::processorRuns(kernel));
}

// Gives 1 for a kernel without an entry, so a caller may divide by the result. The processor is
// not asked: a size does not mean that the kernel runs here.
int laneGroupSize(LaneKernel kernel)
{
    if (kernel == LaneKernel::best)
        kernel = bestLaneKernel();
    const lanes::KernelEntry* entry = lanes::kernelEntry(kernel);
    return entry == nullptr ? 1 : entry->groupSize;
}

const char* laneKernelName(LaneKernel kernel)
{
    switch (kernel == LaneKernel::best ? bestLaneKernel() : kernel) {
    case LaneKernel::scalar:
        return "scalar";
    case LaneKernel::sse2:
        return "sse2";
    case LaneKernel::avx2:
        return "avx2";
    case LaneKernel::avx512:
        return "avx512";
    case LaneKernel::avx2x8:
        return "avx2x8";
    default:
        return "best";
    }
}

}  // namespace engine
