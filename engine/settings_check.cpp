// The engine checks its own settings, so that every caller (the gateway, the
// tests, a future binding) shares one set of rules and one set of texts.
#include "step_engine.h"

#include <cmath>

namespace {

// One row of the table below, which is indexed by the status value itself: a short identifier and
// the sentence shown for it.
struct StatusText {
    const char* name;
    const char* message;
};

// Rows must stay in the order of the EngineStatus values. A row too many does not compile, but one
// too few leaves null pointers at the end.
constexpr StatusText TEXTS[ENGINE_STATUS_END] = {
    {"ok", "no error"},
    {"windows", "every window must be a whole number from 1 (from 2 with weights) to 2147483647."},
    {"penalty", "the penalty must be a finite number, 0 (the default) or more."},
    {"noise", "the noise must be a finite number, 0 (estimate it) or more."},
    {"maxSteps", "the largest number of steps must be a whole number from 0 (or no bound)."},
    {"minSegment", "the shortest segment must be a whole number of samples from 1."},
    {"outliers", "outliers must be 0 (ignore them) or 1 (make them segments)."},
    {"missing", "missing samples must be 0 (leave them out) or 1 (an error)."},
    {"weights", "every weight must be finite and not negative."},
    {"missingSample", "the signal has a NaN or infinite sample."},
    {"threads", "the number of threads must be a whole number from 0 to 1024 (0: every core)."},
    {"memory", "there is not enough memory for the analysis."},
};

}  // namespace

// The range test comes before the lookup, so a value outside the enumeration gets a fixed text
// instead of a read past the table.
const char* engineStatusName(EngineStatus status)
{
    return status >= 0 && status < ENGINE_STATUS_END ? TEXTS[status].name : "unknown";
}

const char* engineStatusMessage(EngineStatus status)
{
    return status >= 0 && status < ENGINE_STATUS_END ? TEXTS[status].message : "unknown status.";
}

// Stops at the first setting that fails, so with several bad ones the order of the tests decides
// which is reported.
EngineStatus checkStepSettings(const StepSettings& settings, std::int32_t count, bool weighted)
{
    // A null list passes only with a count of 0.
    if (settings.windowCount < 0 || (settings.windowCount > 0 && settings.windows == nullptr)) {
        return ENGINE_WINDOWS;
    }
    // A window longer than the trace is allowed and skipped: one list of
    // windows serves a collection of traces of any lengths.
    (void)count;
    // A window of 1 passes without weights and is refused with them.
    const std::int32_t smallest = weighted ? 2 : 1;
    for (std::int32_t k = 0; k < settings.windowCount; ++k) {
        if (settings.windows[k] < smallest) {
            return ENGINE_WINDOWS;
        }
    }
    // The negated comparison catches NaN as well as negatives; infinity passes it and is caught by
    // isfinite.
    if (!(settings.penalty >= 0.0) || !std::isfinite(settings.penalty)) {
        return ENGINE_PENALTY;
    }
    if (!(settings.noise >= 0.0) || !std::isfinite(settings.noise)) {
        return ENGINE_NOISE;
    }
    // -1 is the one negative value accepted, for no bound.
    if (settings.maxSteps < -1) {
        return ENGINE_MAX_STEPS;
    }
    if (settings.minSegment < 1) {
        return ENGINE_MIN_SEGMENT;
    }
    if (settings.outliers != OUTLIERS_IGNORE && settings.outliers != OUTLIERS_SEGMENT) {
        return ENGINE_OUTLIERS;
    }
    if (settings.missing != MISSING_OMIT && settings.missing != MISSING_ERROR) {
        return ENGINE_MISSING_MODE;
    }
    return ENGINE_OK;
}

// Null means unweighted and passes. Zeros pass too, even if every weight is 0.
EngineStatus checkWeights(const double* weights, std::int32_t count)
{
    if (weights == nullptr) {
        return ENGINE_OK;
    }
    for (std::int32_t j = 0; j < count; ++j) {
        if (!(weights[j] >= 0.0) || !std::isfinite(weights[j])) {
            return ENGINE_WEIGHTS;
        }
    }
    return ENGINE_OK;
}
