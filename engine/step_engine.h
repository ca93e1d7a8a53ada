// Analysis engine: the steps of one noisy, piecewise-constant trace, found,
// placed and fitted in one call.
//
// The model: sample j is level(segment of j) + noise, the noise of variance
// sigma^2 / w_j (w_j = 1 without weights), possibly correlated. The result is
// the segmentation that minimises the summed weighted squared deviations of
// the samples from their segment means plus a penalty per step, over the
// candidate positions that two-window step statistics at windows 2, 4, 8, ...
// propose (analyse_trace.cpp tells the whole road).
//
// Every number is computed with + - * / and sqrt only, in a fixed order, so
// every build gives the same doubles. Positions are 0-based here; the
// gateway turns them 1-based.
#ifndef ENGINE_STEP_ENGINE_H
#define ENGINE_STEP_ENGINE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// How lone outliers (a single sample far from both of its neighbourhoods)
// enter the fit.
enum OutlierMode : int {
    OUTLIERS_IGNORE = 0,   // reported, and left out of the fit (weight 0)
    OUTLIERS_SEGMENT = 1,  // kept in the fit: a large one becomes a 1-sample segment
};

// What becomes of NaN and infinite samples.
enum MissingMode : int {
    MISSING_OMIT = 0,   // left out of the fit (weight 0); their level is NaN
    MISSING_ERROR = 1,  // the analysis fails with ENGINE_MISSING
};

// Settings of an analysis. Zero (or a null pointer) means the default.
struct StepSettings {
    const std::int32_t* windows = nullptr;  // candidate windows; longer than the trace: skipped
    std::int32_t windowCount = 0;           // 0: the default ladder 2, 4, 8, ...
    double penalty = 0.0;   // per step, in units of the long-run noise variance
    double noise = 0.0;     // sigma of a sample of average weight; 0: estimated
    std::int64_t maxSteps = -1;   // at most this many steps; -1: any number
    std::int32_t minSegment = 1;  // every segment at least this many samples
    int outliers = OUTLIERS_IGNORE;
    int missing = MISSING_OMIT;
};

// Outcome of checkStepSettings and analyseTrace.
enum EngineStatus : int {
    ENGINE_OK = 0,
    ENGINE_WINDOWS,      // a window below 1 (below 2 with weights)
    ENGINE_PENALTY,      // penalty negative, NaN or infinite
    ENGINE_NOISE,        // noise negative, NaN or infinite
    ENGINE_MAX_STEPS,    // maxSteps below -1
    ENGINE_MIN_SEGMENT,  // minSegment below 1
    ENGINE_OUTLIERS,     // outliers not an OutlierMode
    ENGINE_MISSING_MODE, // missing not a MissingMode
    ENGINE_WEIGHTS,      // a weight negative, NaN or infinite
    ENGINE_MISSING,      // a NaN or infinite sample with MISSING_ERROR
    ENGINE_THREADS,      // a thread count that is not a whole number from 0 to 1024
    ENGINE_NO_MEMORY,    // the memory of an analysis could not be had
    ENGINE_STATUS_END
};

// The mnemonic ("windows", "penalty", ...) and the message of a status: the
// one source of these texts for every caller.
const char* engineStatusName(EngineStatus status);
const char* engineStatusMessage(EngineStatus status);

struct Step {
    std::int32_t position;  // first sample of the new level
    double size;            // level after minus level before
    double significance;    // |size| over its standard error
    std::int32_t window;    // window of the statistic that proposed it
};

struct Segment {
    std::int32_t first;     // first sample
    std::int32_t last;      // last sample
    std::int32_t samples;   // samples that entered the fit
    double level;           // weighted mean (NaN without samples)
    double error;           // standard error of the level
};

struct TraceReport {
    double noise = 0.0;        // sigma, in the units of the signal
    double correlation = 1.0;  // long-run variance factor of the noise
    double penalty = 0.0;      // penalty per step used, in units of noise^2
    std::vector<std::int32_t> windows;   // windows that proposed candidates
    std::vector<Step> steps;
    std::vector<Segment> segments;
    std::vector<std::int32_t> outliers;  // positions of lone outliers
};

// Checks settings for a trace of `count` samples (weighted or not).
EngineStatus checkStepSettings(const StepSettings& settings, std::int32_t count, bool weighted);

// Checks one weight per sample: each finite and not negative.
EngineStatus checkWeights(const double* weights, std::int32_t count);

// Analyses `count` samples (weights null, or one per sample). On ENGINE_OK
// `levels` (count doubles) holds the fitted level of every sample and
// `report` the rest; `levels` also serves as working memory, so on failure
// its contents are unspecified. Settings and weights are checked first.
EngineStatus analyseTrace(const double* signal, const double* weights, std::int32_t count,
                          const StepSettings& settings, double* levels, TraceReport& report);

// One trace of a collection: its samples, weights (or null) and the room for
// its fitted levels.
struct TraceInput {
    const double* signal;
    const double* weights;
    std::int32_t count;
    double* levels;
};

// Levels made while a collection is analysed, for a host that makes arrays
// only on the calling thread: make(context, made) runs on that thread once
// the other threads have started; it sets traces[k].levels for k = 0, 1, ...
// in order, storing k + 1 into `made` (release) after each, and returns
// false when it cannot make one. It must not throw.
struct LevelSource {
    bool (*make)(void* context, std::atomic<std::size_t>& made);
    void* context;
};

// Analyses every trace of a collection, each exactly as analyseTrace would
// alone, on `threads` worker threads (0: every core): reports[k] is trace
// k's. Returns ENGINE_OK, or the status of the failing trace of least index,
// which goes to `failed` (the same whatever the number of threads). With a
// `source`, no trace is begun before its levels are made; when the source
// fails, ENGINE_NO_MEMORY with `failed` 0.
EngineStatus analyseTraces(const TraceInput* traces, std::size_t count, const StepSettings& settings,
                           unsigned threads, std::vector<TraceReport>& reports, std::size_t& failed,
                           const LevelSource* source = nullptr);

#endif  // ENGINE_STEP_ENGINE_H
