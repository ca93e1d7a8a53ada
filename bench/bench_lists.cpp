// The list routines against a streaming read and write of the bytes each one
// touches; the copy and the merge also against their one-entry rounds.
#include "breakpoint.h"
#include "fixtures.h"
#include "floors.h"
#include "plain_lists.h"
#include "registry.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

namespace {

// Signed 64-bit, so byte counts built from it are computed in 64 bits. A list holds 32-bit entries
// followed by an end entry, hence the length + 1 in the byte counts below: 9 entries take 4 * 10 =
// 40 bytes.
constexpr std::int64_t INT_BYTES = sizeof(std::int32_t);

// Bytes a routine reads and writes.
struct Traffic {
    std::int64_t read;
    std::int64_t written;
};

// Gives a routine its floor by moving the same number of bytes through streamBytes, without the
// routine's own decisions. The sample count is the routine's as well, so both report per-sample
// times on the same base.
void streamingFloor(benchmark::State& state, std::int64_t samples, Traffic traffic)
{
    // The spare byte keeps the vector non-empty when there is no traffic. Filling both vectors
    // here also touches their memory before the loop, which keeps first-use page faults out of the
    // timing.
    std::vector<std::byte> source(traffic.read + 1, std::byte{1});
    std::vector<std::byte> destination(traffic.written + 1);
    for (auto _ : state) {
        // Handing the result to DoNotOptimize keeps the reads from being dropped as unused.
        benchmark::DoNotOptimize(streamBytes(source.data(), traffic.read, destination.data(), traffic.written));
        benchmark::ClobberMemory();
    }
    countSamples(state, samples, traffic.read + traffic.written);
}

Traffic extremaTraffic(const Fixture& f, std::int32_t window)
{
    // One 8-byte statistic value is read per sample. With 1000 samples and 9 extrema that is 8000
    // bytes read and 40 written.
    return {8 * static_cast<std::int64_t>(f.count), INT_BYTES * (listLength(f.stage(window).extrema) + 1)};
}

void extrema(benchmark::State& state, std::int32_t count, std::int32_t window)
{
    const Fixture& f = fixture(count);
    std::vector<std::int32_t> out(count);
    for (auto _ : state) {
        findExtrema(f.stage(window).statistic.data(), count, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const Traffic t = extremaTraffic(f, window);
    countSamples(state, count, t.read + t.written);
}

Traffic copyTraffic(const Fixture& f, std::int32_t window)
{
    // The end entry is copied too, so as many bytes are written as read.
    const std::int64_t bytes = INT_BYTES * (listLength(f.stage(window).extrema) + 1);
    return {bytes, bytes};
}

using CopyList = int (*)(const std::int32_t*, std::int32_t*);

void copy(benchmark::State& state, std::int32_t count, std::int32_t window, CopyList run)
{
    const Fixture& f = fixture(count);
    const std::vector<std::int32_t>& list = f.stage(window).extrema;
    std::vector<std::int32_t> out(list.size());
    run(list.data(), out.data());
    // Checked once before the loop, so a routine that copies wrongly shows up as an error and not
    // as a fast time. The whole vectors are compared, end entry included.
    if (out != list) {
        state.SkipWithError("the copy differs from its source");
        return;
    }
    for (auto _ : state) {
        run(list.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const Traffic t = copyTraffic(f, window);
    countSamples(state, count, t.read + t.written);
}

// The filter reads the list and the statistic's lines at its entries, and
// writes the entries that pass.
Traffic thresholdTraffic(const Fixture& f, std::int32_t window)
{
    const WindowStage& s = f.stage(window);
    // With 99 entries listed and 39 passed, 400 bytes of list plus the touched statistic lines are
    // read and 160 bytes written. The refill by copyList is not counted here, just as it is not
    // timed.
    return {INT_BYTES * (listLength(s.extrema) + 1) + touchedLineBytes(s.statistic.data(), s.extrema),
            INT_BYTES * (listLength(s.passed) + 1)};
}

// The filter rewrites its list, so every iteration starts from a fresh copy;
// only the filter itself is timed.
void threshold(benchmark::State& state, std::int32_t count, std::int32_t window)
{
    const Fixture& f = fixture(count);
    const WindowStage& s = f.stage(window);
    std::vector<std::int32_t> list(s.extrema.size());
    for (auto _ : state) {
        // Without this refill the second iteration would get a list that has already been
        // filtered, with nothing left to drop.
        copyList(s.extrema.data(), list.data());
        const auto start = std::chrono::steady_clock::now();
        thresholdList(s.statistic.data(), THRESHOLD, list.data());
        // Both barriers come before the clock is read again, so that the compiler has to finish
        // the list's writes inside the timed span.
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const Traffic t = thresholdTraffic(f, window);
    countSamples(state, count, t.read + t.written);
}

// A second pass merges candidates into a breakpoint list: the long window's
// into the analysis's breakpoints, or the short window's into a dense list.
const std::vector<std::int32_t>& primary(const Fixture& f, bool dense)
{
    return dense ? f.dense : f.breakpoints;
}

const std::vector<std::int32_t>& secondary(const Fixture& f, bool dense)
{
    return dense ? f.shortWindow.passed : f.longWindow.passed;
}

// How many entries survive depends on the tolerance, so the merge is run once to find the output's
// length.
Traffic mergeTraffic(const Fixture& f, bool dense)
{
    const std::int64_t p = listLength(primary(f, dense));
    const std::int64_t s = listLength(secondary(f, dense));
    // Room for both lists in full and one end entry. For lists of 40 and 10 entries that is 51
    // slots, and 4 * (41 + 11) = 208 bytes read; if 45 entries remain, 4 * 46 = 184 are written.
    std::vector<std::int32_t> out(p + s + 1);
    mergeLists(primary(f, dense).data(), secondary(f, dense).data(), TOLERANCE, static_cast<std::int32_t>(out.size()),
               out.data());
    return {INT_BYTES * (p + 1 + s + 1), INT_BYTES * (listLength(out) + 1)};
}

using MergeLists = int (*)(const std::int32_t*, const std::int32_t*, std::int32_t, std::int32_t, std::int32_t*);

void merge(benchmark::State& state, std::int32_t count, bool dense, MergeLists run)
{
    const Fixture& f = fixture(count);
    std::vector<std::int32_t> out(count);
    std::vector<std::int32_t> expected(count);
    mergeLists(primary(f, dense).data(), secondary(f, dense).data(), TOLERANCE, count, expected.data());
    run(primary(f, dense).data(), secondary(f, dense).data(), TOLERANCE, count, out.data());
    // Both vectors start as zeros and are compared over their full length, so a difference behind
    // the end entry also counts. When run is mergeLists itself, the library is compared with its
    // own result; the check matters for the plain version.
    if (out != expected) {
        state.SkipWithError("the merge differs from the library's");
        return;
    }
    for (auto _ : state) {
        run(primary(f, dense).data(), secondary(f, dense).data(), TOLERANCE, count, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Worked out after the loop, because mergeTraffic performs a merge of its own that must not be
    // timed.
    const Traffic t = mergeTraffic(f, dense);
    countSamples(state, count, t.read + t.written);
}

template <class TrafficOf>
void registerFloor(const std::string& name, TrafficOf trafficOf)
{
    // The traffic is computed when the benchmark runs, not when it is registered, so registering
    // needs no fixture. trafficOf is captured by value because the stored lambda outlives this
    // call.
    registerSizes("floor:" + name, [trafficOf](benchmark::State& s, std::int32_t n) {
        streamingFloor(s, n, trafficOf(fixture(n)));
    });
}

// The initialiser runs during static initialisation and registers the benchmarks as a side effect;
// the bool merely gives it a place to run. A floor carries its routine's name after "floor:", so a
// rename has to be made in both places.
const bool registered = [] {
    for (const std::int32_t window : {SHORT_WINDOW, LONG_WINDOW}) {
        const std::string w = windowTag(window);
        registerSizes("findExtrema/" + w, [window](benchmark::State& s, std::int32_t n) { extrema(s, n, window); });
        registerFloor("findExtrema/" + w, [window](const Fixture& f) { return extremaTraffic(f, window); });
    }
    for (const std::int32_t window : {SHORT_WINDOW, LONG_WINDOW}) {
        const std::string w = windowTag(window);
        // threshold reports its own time through SetIterationTime, which the benchmark library
        // uses only for benchmarks set to manual time. The trailing true is passed for this
        // routine alone.
        registerSizes("thresholdList/" + w, [window](benchmark::State& s, std::int32_t n) { threshold(s, n, window); },
                      true);
        registerFloor("thresholdList/" + w, [window](const Fixture& f) { return thresholdTraffic(f, window); });
    }
    // The tag is spelled out here while the window comes from SHORT_WINDOW, so a change of the
    // constant does not reach these names.
    registerSizes("copyList/w20", [](benchmark::State& s, std::int32_t n) { copy(s, n, SHORT_WINDOW, copyList); });
    // Not floors but the same routines one entry per round: the report
    // reads them as the speed-up of the library's four-entry rounds.
    registerSizes("plain:copyList/w20",
                  [](benchmark::State& s, std::int32_t n) { copy(s, n, SHORT_WINDOW, plainCopyList); });
    registerFloor("copyList/w20", [](const Fixture& f) { return copyTraffic(f, SHORT_WINDOW); });
    for (const bool dense : {false, true}) {
        const std::string v = dense ? "dense" : "analysis";
        registerSizes("mergeLists/" + v, [dense](benchmark::State& s, std::int32_t n) { merge(s, n, dense, mergeLists); });
        registerSizes("plain:mergeLists/" + v,
                      [dense](benchmark::State& s, std::int32_t n) { merge(s, n, dense, plainMergeLists); });
        registerFloor("mergeLists/" + v, [dense](const Fixture& f) { return mergeTraffic(f, dense); });
    }
    return true;
}();

}  // namespace

}  // namespace bench
