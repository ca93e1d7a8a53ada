// The windows kernel alone (stepStatisticWindows), pass by pass, on a trace
// of native doubles: the median wall time of each group of windows over
// REPEATS runs, with a sink that only reads each chunk's flags and last value
// (so the scan's own cost is left out), and a digest of what was handed
// over, so that two builds can be seen to hand over the same.
//
//   windows_pass SIGNAL REPEATS [BOUND [dealt]]
//
// The windows are the engine's ladder (defaultWindows) in groups of the
// best kernel's size, or with `dealt` dealt round robin over as many
// passes (each pass then has short and long windows).
#include "candidates.h"
#include "statistic_lanes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A hash of each window's chunks in their order, so that the digest does
// not depend on how a pass interleaves its windows' chunks.
struct Digest {
    std::vector<std::uint64_t> lanes;
    std::uint64_t sum() const
    {
        std::uint64_t h = 0;
        for (const std::uint64_t lane : lanes)
            h = (h ^ lane) * 0x100000001b3ULL;
        return h;
    }
};

void digestChunk(void* context, const engine::WindowChunk& chunk)
{
    auto& digest = *static_cast<Digest*>(context);
    // Light enough to leave the kernel's time as it is: the flags, and
    // of the values the chunk's last.
    const auto lane = static_cast<std::size_t>(chunk.lane);
    if (digest.lanes.size() <= lane)
        digest.lanes.resize(lane + 1);
    std::uint64_t h = digest.lanes[lane];
    std::uint64_t bits;
    std::memcpy(&bits, &chunk.values[(chunk.end - 1 - chunk.first + 2) * chunk.valueStride], sizeof bits);
    h = (h ^ bits) * 0x100000001b3ULL;
    const std::int64_t blocks = (chunk.end - chunk.first + chunk.block) / chunk.block;
    std::uint64_t flags = 0;
    for (std::int64_t b = 0; b < blocks; ++b)
        flags = (flags << 1 | flags >> 63) ^ static_cast<std::uint64_t>(chunk.flags[b * chunk.flagStride]);
    h = (h ^ flags) * 0x100000001b3ULL;
    digest.lanes[lane] = h;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: windows_pass SIGNAL REPEATS [BOUND [dealt]]\n");
        return 2;
    }
    std::vector<double> signal;
    if (FILE* in = std::fopen(argv[1], "rb")) {
        double buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, sizeof(double), 4096, in)) > 0)
            signal.insert(signal.end(), buffer, buffer + got);
        std::fclose(in);
    }
    const int repeats = std::atoi(argv[2]);
    const double bound = argc > 3 ? std::atof(argv[3]) : 3.0;
    const auto count = static_cast<std::int32_t>(signal.size());
    std::vector<std::int32_t> windows = defaultWindows(count);
    const auto size = static_cast<std::size_t>(engine::laneGroupSize(engine::LaneKernel::best));
    if (argc > 4) {
        // Dealt round robin over the passes instead of in order.
        const std::size_t passes = (windows.size() + size - 1) / size;
        std::vector<std::int32_t> dealt;
        for (std::size_t p = 0; p < passes; ++p)
            for (std::size_t k = p; k < windows.size(); k += passes)
                dealt.push_back(windows[k]);
        windows = dealt;
    }
    engine::LaneScratch scratch;
    std::printf("%s, %d samples, kernel %s\n", argv[1], count, engine::laneKernelName(engine::LaneKernel::best));
    const std::size_t passes = (windows.size() + size - 1) / size;
    for (std::size_t first = 0, p = 0; first < windows.size(); ++p) {
        const std::size_t n = argc > 4 ? (windows.size() - first + passes - p - 1) / (passes - p)
                                       : std::min(size, windows.size() - first);
        const std::span<const std::int32_t> group(windows.data() + first, n);
        std::vector<double> times;
        Digest digest;
        for (int r = 0; r <= repeats; ++r) {
            Digest d;
            d.lanes.reserve(n + first);
            const auto start = std::chrono::steady_clock::now();
            engine::stepStatisticWindows(signal.data(), nullptr, count, group, bound, digestChunk, &d, scratch);
            const auto stop = std::chrono::steady_clock::now();
            if (r > 0)
                times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
            digest = d;
        }
        std::sort(times.begin(), times.end());
        std::printf("windows %d..%d (%zu): median %.2f ms (min %.2f, max %.2f) digest %016llx\n", group.front(),
                    group.back(), n, times[times.size() / 2], times.front(), times.back(),
                    static_cast<unsigned long long>(digest.sum()));
        first += n;
    }
    return 0;
}
