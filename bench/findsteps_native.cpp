// The native work of the README's module chain and of findsteps' engine,
// without the host: for instruction counts under callgrind (times on a
// shared machine vary from run to run, the instructions an analysis
// executes do not), and for the engine's time on a collection, beside the
// Octave timings that have the host's share (creating and copying arrays,
// the .m wrapper) in them.
//
//   findsteps_native SIGNAL chain SIGMA [REPEATS]
//       velmora, tessard (threshold 5 SIGMA, tolerance the window) at
//       windows 6 and 24 into one list, then quorrin: the library routines
//       each gateway calls, in the gateways' order
//   findsteps_native SIGNAL engine MAXSTEPS MINSEGMENT [REPEATS]
//       analyseTraces on the one trace, as stepfit calls it (MAXSTEPS -1:
//       no bound)
//   (with REPEATS, either also prints the median wall time of REPEATS runs
//   after the first)
//   findsteps_native SIGNAL collection TRACES THREADS REPEATS
//       SIGNAL holds TRACES traces of equal length end to end: the median
//       wall time of analyseTraces on all of them with THREADS threads (0:
//       every core), over REPEATS runs after an untimed one
//
// SIGNAL is a file of native doubles. Only runWorkload is meant to be
// counted: valgrind --tool=callgrind --toggle-collect='*runWorkload*' ...
#include "breakpoint.h"
#include "step_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<double> readSignal(const char* file)
{
    std::vector<double> signal;
    FILE* in = std::fopen(file, "rb");
    if (in == nullptr) {
        return signal;
    }
    double buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, sizeof(double), 4096, in)) > 0) {
        signal.insert(signal.end(), buffer, buffer + got);
    }
    std::fclose(in);
    return signal;
}

struct Workload {
    bool chain = false;
    double sigma = 1.0;
    StepSettings settings;
};

struct Outcome {
    std::size_t breakpoints = 0;
    std::size_t windows = 0;  // of the engine's statistics
    bool failed = false;
};

__attribute__((noinline)) Outcome runWorkload(const std::vector<double>& signal, const Workload& w)
{
    Outcome outcome;
    const auto count = static_cast<std::int32_t>(signal.size());
    if (w.chain) {
        std::vector<double> statistic(signal.size());
        std::vector<std::int32_t> extrema(signal.size());
        std::vector<std::int32_t> kept(signal.size() + 1);
        std::vector<std::int32_t> breakpoints{LIST_END};
        std::vector<std::int32_t> merged(signal.size());
        for (const std::int32_t window : {6, 24}) {
            stepStatistic(signal.data(), nullptr, count, window, statistic.data());
            findExtrema(statistic.data(), count, extrema.data());
            copyList(extrema.data(), kept.data());
            thresholdList(statistic.data(), 5.0 * w.sigma, kept.data());
            mergeLists(breakpoints.data(), kept.data(), window, count, merged.data());
            breakpoints.assign(merged.begin(), merged.end());
        }
        std::vector<std::int32_t> refined(signal.size());
        refineBreakpoints(signal.data(), count, breakpoints.data(), refined.data());
        while (refined[outcome.breakpoints] != LIST_END) {
            ++outcome.breakpoints;
        }
        outcome.windows = 2;
        return outcome;
    }
    std::vector<double> levels(signal.size());
    const TraceInput trace{signal.data(), nullptr, count, levels.data()};
    std::vector<TraceReport> reports;
    std::size_t failed = 0;
    if (analyseTraces(&trace, 1, w.settings, 1, reports, failed) != ENGINE_OK) {
        outcome.failed = true;
        return outcome;
    }
    outcome.breakpoints = reports[0].steps.size();
    outcome.windows = reports[0].windows.size();
    return outcome;
}

// Median seconds of analyseTraces over the collection.
double collectionTime(const std::vector<double>& signal, std::size_t traces, unsigned threads, int repeats)
{
    const std::size_t length = signal.size() / traces;
    std::vector<double> levels(signal.size());
    std::vector<TraceInput> inputs(traces);
    for (std::size_t k = 0; k < traces; ++k) {
        inputs[k] = TraceInput{signal.data() + k * length, nullptr, static_cast<std::int32_t>(length),
                               levels.data() + k * length};
    }
    std::vector<double> times;
    for (int run = 0; run <= repeats; ++run) {
        std::vector<TraceReport> reports;
        std::size_t failed = 0;
        const auto start = std::chrono::steady_clock::now();
        if (analyseTraces(inputs.data(), traces, StepSettings{}, threads, reports, failed) != ENGINE_OK) {
            return -1.0;
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (run > 0) {
            times.push_back(spent.count());
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    Workload w;
    const bool chain = (argc == 4 || argc == 5) && std::strcmp(argv[2], "chain") == 0;
    const bool engine = (argc == 5 || argc == 6) && std::strcmp(argv[2], "engine") == 0;
    const bool collection = argc == 6 && std::strcmp(argv[2], "collection") == 0;
    if (!chain && !engine && !collection) {
        std::fprintf(stderr, "usage: findsteps_native SIGNAL chain SIGMA [REPEATS] | SIGNAL engine MAXSTEPS MINSEGMENT [REPEATS]"
                             " | SIGNAL collection TRACES THREADS REPEATS\n");
        return 2;
    }
    const std::vector<double> signal = readSignal(argv[1]);
    if (signal.empty()) {
        std::fprintf(stderr, "findsteps_native: no samples in %s\n", argv[1]);
        return 2;
    }
    if (collection) {
        const long traces = std::atol(argv[3]);
        const int repeats = std::atoi(argv[5]);
        if (traces < 1 || signal.size() % static_cast<std::size_t>(traces) != 0 || repeats < 1) {
            std::fprintf(stderr, "findsteps_native: %s does not hold %s traces of one length\n", argv[1], argv[3]);
            return 2;
        }
        const double seconds = collectionTime(signal, static_cast<std::size_t>(traces),
                                              static_cast<unsigned>(std::atoi(argv[4])), repeats);
        if (seconds < 0.0) {
            std::fprintf(stderr, "findsteps_native: the analysis failed\n");
            return 1;
        }
        std::printf("%.9g seconds\n", seconds);
        return 0;
    }
    w.chain = chain;
    if (chain) {
        w.sigma = std::atof(argv[3]);
    } else {
        w.settings.maxSteps = std::atoll(argv[3]);
        w.settings.minSegment = std::atoi(argv[4]);
    }
    const Outcome outcome = runWorkload(signal, w);
    if (outcome.failed) {
        std::fprintf(stderr, "findsteps_native: the analysis failed\n");
        return 1;
    }
    std::printf("%zu breakpoints, %zu windows", outcome.breakpoints, outcome.windows);
    const int repeats = (engine && argc == 6) || (chain && argc == 5) ? std::atoi(argv[argc - 1]) : 0;
    std::vector<double> times;
    for (int run = 0; run < repeats; ++run) {
        const auto start = std::chrono::steady_clock::now();
        runWorkload(signal, w);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        times.push_back(spent.count());
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        std::printf(", %.6f seconds (median of %d)", times[times.size() / 2], repeats);
    }
    std::printf("\n");
    return 0;
}
