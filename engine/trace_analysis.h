// An analysis in its three phases, so that a collection can compute the
// step statistics of several traces at once (statistic_lanes.h) between the
// first and the last: analyseTrace is beginAnalysis, then for every window
// the statistic of the trace's z and weights and addCandidates (for a trace
// alone, addWindowCandidates does all its windows at once), then
// finishAnalysis.
#ifndef ENGINE_TRACE_ANALYSIS_H
#define ENGINE_TRACE_ANALYSIS_H

#include "candidates.h"
#include "prepared_trace.h"
#include "step_engine.h"

#include <cstdint>
#include <vector>

struct TraceAnalysis {
    // Given.
    const double* signal = nullptr;
    const double* weights = nullptr;
    std::int32_t count = 0;
    double* levels = nullptr;
    const StepSettings* settings = nullptr;
    TraceReport* report = nullptr;
    // Found by beginAnalysis.
    bool active = false;  // there is noise to judge steps by: windows to run
    bool fixedNoise = false;
    double penaltyFactor = 0.0;
    double sigma = 0.0;
    double factor = 1.0;
    PreparedTrace trace;
    std::vector<std::int32_t> windows;
    std::vector<Candidate> candidates;
    std::vector<double> work;
};

// Checks, prepares, estimates the noise, finds lone outliers and the
// windows. Returns a failure status, or ENGINE_OK.
EngineStatus beginAnalysis(TraceAnalysis& analysis);

// The weights the statistics of an active analysis take (null: none).
const double* analysisWeights(const TraceAnalysis& analysis);

// The candidates of one window, from that window's statistic of trace.z.
void addCandidates(TraceAnalysis& analysis, std::int32_t window, const double* statistic);

// The candidates of every window at once, as addCandidates would give them
// window by window (candidates.h: windowCandidates), on `threads` threads.
void addWindowCandidates(TraceAnalysis& analysis, unsigned threads);

// Segmentation, drift and report.
void finishAnalysis(TraceAnalysis& analysis);

#endif  // ENGINE_TRACE_ANALYSIS_H
