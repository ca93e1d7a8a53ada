// The road of an analysis:
//  1. Prepare: samples that are NaN or infinite, or weigh 0, leave the fit;
//     the rest are scaled by powers of two and centred on their median.
//  2. Noise: sigma and the lag-1 correlation rho from neighbouring
//     differences (noise_estimate.h); the penalty per step is
//     penalty * sigma^2 * (1 + rho) / (1 - rho), the long-run variance, since
//     a spurious step between long segments of correlated noise lowers the
//     squares by that much more.
//  3. Lone outliers are left out of the fit (or, on request, kept, with cuts
//     on both sides so that a large one becomes a segment of one sample).
//  4. Candidates: the peaks of the step statistic at every window of the
//     ladder (candidates.h), at the threshold of the lower of the two
//     penalties below; short traces take every position.
//  5. The exact optimal segmentation over the candidates (optimal_partition.h),
//     each breakpoint then placed exactly between its neighbours
//     (split_refinement.h); positions that moved join the candidates and the
//     optimum is taken again, until it stands.
//  6. Sigma and rho are taken again from the differences within the
//     segments of that fit (with the noise setting sigma stays as given, and
//     rho is taken where it is lower than before; where weights are off
//     from the noise in shape, from the weighted products of differences,
//     noise_estimate.h) and
//     steps 5-6 repeat while they change by more than 1 %, eight times at most
//     (a noise from all pairs, which no fit moves, is taken as it is).
//  7. Drift: where the staircase climbs one way on sloping treads, levels and
//     one common slope are fitted as well; with one penalty more for the
//     slope, the cheaper of the two fits stands.
//  Steps 5-7 run in two stages (penalty.h). The default penalty decides
//  whether the trace has any step, with short segments charged by the
//  noise's tail. Where it found steps, steps 5-7 run again from that fit's
//  noise at the lower penalty of the segmentation (the default less 2 ln K
//  for the K steps found, at least 2 ln N), which places the steps and
//  counts them: every position is a candidate of its last segmentation
//  where the first fit's segments average 64 samples or fewer (the ladder lets close steps
//  hide each other); the noise there takes out the share of the steps this
//  fit misses that the differences show (noise_estimate.h), and for noise
//  with at most one lone outlier (Gaussian tails: such noise throws one
//  now and then, penalty.h) it is taken with the largest fifth
//  of the squared differences set aside, so that those steps do not count as
//  noise. Where that lower penalty added many more steps than the noise
//  alone would, and the noise has Gaussian tails, the segmentation descends
//  below it by levels of 2 ln 2 while each level does so too (penalty.h).
//  Where the default found at most one step but the differences within its
//  fit show dense steps (noise_estimate.h: denseStepsNoise), the candidates
//  are taken again from the noise of all pairs extrapolated to lag 0, and
//  the segmentation's stage runs at 2 ln N.
//  With a penalty given there is one stage.
//  8. Wander: where the treads slope and bend, levels on a smooth baseline
//     are fitted as well (smooth_baseline.h); with half a penalty per
//     coefficient of the baseline, the cheapest fit stands, a smooth one
//     only where it leaves the treads flat. The treads are those of the fit
//     that stands (less its line where the drift's stands); where a line
//     takes all of their wander, levels and a line are fitted whichever way
//     the steps go, and no spline. Both stages try it after the
//     drift, so a wander alone ends the analysis in the first.
//  9. Report: segments with their levels and standard errors, steps with
//     their sizes and significance, the fitted level of every sample; the
//     penalty reported is the one of the last stage.
#include "step_engine.h"

#include "trace_analysis.h"

#include "breakpoint.h"
#include "candidates.h"
#include "exact_math.h"
#include "noise_estimate.h"
#include "optimal_partition.h"
#include "outliers.h"
#include "penalty.h"
#include "pooled_slope.h"
#include "prepared_trace.h"
#include "smooth_baseline.h"
#include "sorted_search.h"
#include "split_refinement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Traces up to this length take every position as a candidate: the
// segmentation is then optimal over all positions.
constexpr std::int64_t EVERY_POSITION_UP_TO = 256;
// Or when the segments of the first fit average at most this many samples.
constexpr std::int64_t DENSE_SEGMENTS = 64;
constexpr int NOISE_ROUNDS = 8;
constexpr std::size_t PARTITION_ROUNDS = 4;
constexpr int REFINEMENT_SWEEPS = 8;
// The treads' common slope must reach this many squared standard errors
// (one standard error) before a line is tried: a loose gate, since the
// penalised costs decide, and a drift slow enough to leave few treads shows
// their slope only faintly.
constexpr double TREAD_SLOPE_EVIDENCE = 1.0;
constexpr int DRIFT_ROUNDS = 12;

struct Fit {
    std::vector<std::int64_t> breakpoints;
    std::vector<std::int32_t> windows;  // window that proposed each
    double penalty = 0.0;               // absolute, in units of z^2
    // With MaxSteps: where the bound raised the penalty of every round, the
    // lowest penalty it raised one to (0 where some round kept its own).
    double boundFrom = 0.0;
};

bool closeTo(double a, double b)
{
    return magnitude(a - b) <= 0.01 * magnitude(b);
}

// What the segmentations of the trace as it stands (not detrended, not on
// a baseline) carry from one call to the next. With MaxSteps, `boundary`
// holds the penalty the first round of the last call ended at, where the
// first round's search starts (the noise rounds segment the same candidates
// again); each later round's starts where the round before ended, on
// nearly the same cuts. The placements known to stand
// (split_refinement.h) and, while `keepMoments`, the moments of the last
// cuts (the rounds of the noise segment the same candidates again) spare
// the passes over the trace that would give the same again.
struct SegmentationMemory {
    double boundary = 0.0;  // 0: none yet
    PlacementMemory placements;
    bool keepMoments = false;
    std::vector<std::int64_t> cuts;
    std::vector<Moments> intervals;
};

// Step 5: optimum over the candidates, placed exactly, until it stands.
// Each round takes the moments of the intervals the round before (or the
// memory) already has.
// The candidates are copied only when placements join them.
Fit segmentation(const PreparedTrace& trace, const std::vector<Candidate>& given, double penalty,
                 double shortWeight, const StepSettings& settings, SegmentationMemory* memory = nullptr)
{
    Fit fit;
    const std::vector<Candidate>* candidates = &given;
    std::vector<Candidate> grown;
    std::vector<std::int64_t> knownCuts;
    std::vector<Moments> known;
    // Without a memory the rounds of this call still place on one trace: a
    // memory of their own spares the scans known to stand (split_refinement.h).
    PlacementMemory placements;
    if (memory != nullptr) {
        knownCuts.swap(memory->cuts);
        known.swap(memory->intervals);
    }
    for (std::size_t round = 0; round < PARTITION_ROUNDS; ++round) {
        const double hint = round > 0 ? fit.penalty : memory != nullptr ? memory->boundary : 0.0;
        std::vector<std::int64_t> cuts(candidates->size());
        for (std::size_t k = 0; k < candidates->size(); ++k) {
            cuts[k] = (*candidates)[k].position;
        }
        std::vector<Moments> intervals = intervalMoments(trace, cuts, knownCuts, known);
        known = {};
        Partition partition;
        fit.penalty = boundedPartition(intervals, cuts, trace.count, penalty, settings.minSegment,
                                       settings.maxSteps, partition, hint, shortWeight);
        if (round == 0 && memory != nullptr) {
            memory->boundary = fit.penalty;
        }
        const bool raised = fit.penalty > penalty;
        fit.boundFrom = !raised ? 0.0 : round == 0 ? fit.penalty : std::min(fit.boundFrom, fit.penalty);
        fit.breakpoints.clear();
        fit.windows.clear();
        for (const std::size_t index : partition.chosen) {
            fit.breakpoints.push_back(cuts[index]);
            fit.windows.push_back((*candidates)[index].window);
        }
        std::vector<std::int64_t> placed = fit.breakpoints;
        refineSplits(trace, placed, settings.minSegment, REFINEMENT_SWEEPS,
                     memory != nullptr ? &memory->placements : &placements);
        std::vector<Candidate> news;
        std::size_t searched = 0;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            if (!foundFrom(cuts, searched, placed[k])) {
                news.push_back(Candidate{placed[k], fit.windows[k], 0.0});
            }
        }
        fit.breakpoints = placed;
        knownCuts.swap(cuts);
        known.swap(intervals);
        if (news.empty()) {
            break;
        }
        if (candidates == &given) {
            grown = given;
            candidates = &grown;
        }
        grown.insert(grown.end(), news.begin(), news.end());
        settleCandidates(trace, grown);
    }
    if (memory != nullptr && memory->keepMoments) {
        memory->cuts.swap(knownCuts);
        memory->intervals.swap(known);
    }
    return fit;
}

// The penalised cost of a segmentation of the trace as it stands.
double segmentationCost(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                        double penalty, double shortWeight)
{
    const std::vector<Moments> segments = intervalMoments(trace, breakpoints);
    double cost = penalty * static_cast<double>(breakpoints.size());
    std::int64_t begin = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
        cost = cost + segments[k].spread + shortPenalty(penalty, end - begin, shortWeight);
        begin = end;
    }
    return cost;
}

// The treads' slope of the last fit tried (both stages often end on the
// same breakpoints): the same breakpoints give the same slope.
struct TreadSlope {
    std::vector<std::int64_t> breakpoints;
    double slope = 0.0;
    double spreadT = 0.0;
};

// Step 7 (drift): the fit of levels and one common slope, against the fit
// of levels alone. A drift makes the levels-only fit a staircase whose steps
// climb one way and whose treads slope the same way; then the trace less a
// line is segmented too, starting from the slope of the whole trace, then the
// line's slope and the breakpoints taken in turn (each the least-squares one
// given the other), and that fit, with one
// penalty more for the slope, replaces the staircase when it costs less.
// Treads that do not slope mark a real staircase, which keeps its steps;
// and with MaxSteps the fit stays one of levels alone (its steps are the
// largest ones, which no line replaces). Returns the penalised cost of the
// detrended fit where it stands, or infinity. `eitherWay`: whichever way
// the steps go (step 8 asks so where the treads' slope is all their wander).
double preferDetrended(PreparedTrace& trace, const std::vector<Candidate>& candidates, double penalty,
                       double shortWeight, double variance, const StepSettings& settings,
                       std::vector<double>& work, TreadSlope& last, Fit& fit, bool eitherWay = false)
{
    constexpr double NONE = std::numeric_limits<double>::infinity();
    if (settings.maxSteps >= 0 || fit.breakpoints.empty()) {
        return NONE;
    }
    if (last.breakpoints != fit.breakpoints) {
        last.slope = pooledSlope(trace, fit.breakpoints, last.spreadT);
        last.breakpoints = fit.breakpoints;
    }
    double spreadT = last.spreadT;
    const double treads = last.slope;
    if (!(treads * treads * spreadT >= TREAD_SLOPE_EVIDENCE * variance)) {
        return NONE;
    }
    const std::vector<Moments> segments = intervalMoments(trace, fit.breakpoints);
    std::size_t along = 0;
    for (std::size_t k = 0; k < fit.breakpoints.size(); ++k) {
        along = along + ((segments[k + 1].mean > segments[k].mean) == (treads > 0.0) ? 1 : 0);
    }
    if (!eitherWay && 3 * along < 2 * fit.breakpoints.size()) {
        return NONE;
    }
    const double cost = segmentationCost(trace, fit.breakpoints, penalty, shortWeight);
    work.resize(static_cast<std::size_t>(trace.count));
    double* original = trace.z;
    // From the slope of the whole trace, which takes in all of a drift, on
    // to the one the fit's segments share, which leaves the steps out of it.
    const std::vector<std::int64_t> none;
    double slope = pooledSlope(trace, none, spreadT);
    Fit detrended = fit;
    for (int round = 0; round < DRIFT_ROUNDS; ++round) {
        for (std::int64_t j = 0; j < trace.count; ++j) {
            work[j] = original[j] - slope * static_cast<double>(j);
        }
        trace.z = work.data();
        Fit next = segmentation(trace, candidates, penalty, shortWeight, settings);
        trace.z = original;
        slope = pooledSlope(trace, next.breakpoints, spreadT);
        const bool settled = round > 0 && next.breakpoints == detrended.breakpoints;
        detrended = std::move(next);
        if (settled) {
            break;
        }
    }
    for (std::int64_t j = 0; j < trace.count; ++j) {
        work[j] = original[j] - slope * static_cast<double>(j);
    }
    trace.z = work.data();
    const double detrendedCost = segmentationCost(trace, detrended.breakpoints, penalty, shortWeight) + penalty;
    trace.z = original;
    if (detrendedCost < cost) {
        fit = std::move(detrended);
        return detrendedCost;
    }
    return NONE;
}

// Whether the treads of `breakpoints` on the trace less their common slope
// (`slope` keeps it) show the signature of a wander.
bool wanderLessLine(PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double variance,
                    std::vector<double>& work, TreadSlope& slope)
{
    if (slope.breakpoints != breakpoints) {
        slope.slope = pooledSlope(trace, breakpoints, slope.spreadT);
        slope.breakpoints = breakpoints;
    }
    work.resize(static_cast<std::size_t>(trace.count));
    double* original = trace.z;
    for (std::int64_t j = 0; j < trace.count; ++j) {
        work[j] = original[j] - slope.slope * static_cast<double>(j);
    }
    trace.z = work.data();
    const bool wanders = treadsWander(trace, breakpoints, variance);
    trace.z = original;
    return wanders;
}

// Step 8 (wander): levels on a smooth baseline against the fit so far (of
// cost `lineCost` when the drift model stands). Like the drift, never with
// MaxSteps. The treads asked are those of the model that stands: where it
// is levels plus a line, those of the trace less that line (the line the
// drift model took out is the treads' common slope of its breakpoints).
// Where the staircase stands and its treads wander, but no longer once
// their common slope is taken out, the wander is a line, the smooth
// baseline of fewest coefficients: the drift model is fitted whichever way
// the steps go (long treads show a drift in their slope, not in steps that
// climb with it), and the spline only where the treads of the line's fit
// still wander (where the line does not pay, the staircase stands: its
// treads are flat but for a slope too faint for one coefficient, let alone
// the spline's many).
void preferSmoothBaseline(PreparedTrace& trace, const std::vector<Candidate>& candidates, double penalty,
                          double shortWeight, double variance, double lineCost, const StepSettings& settings,
                          std::vector<double>& work, TreadSlope& slope, Fit& fit)
{
    constexpr double NONE = std::numeric_limits<double>::infinity();
    if (settings.maxSteps >= 0 || fit.breakpoints.empty()) {
        return;
    }
    if (!(lineCost < NONE) && !treadsWander(trace, fit.breakpoints, variance)) {
        return;
    }
    if (!wanderLessLine(trace, fit.breakpoints, variance, work, slope)) {
        if (lineCost < NONE) {
            return;
        }
        lineCost =
            preferDetrended(trace, candidates, penalty, shortWeight, variance, settings, work, slope, fit, true);
        if (!(lineCost < NONE) || !wanderLessLine(trace, fit.breakpoints, variance, work, slope)) {
            return;
        }
    }
    const double cost = std::min(lineCost, segmentationCost(trace, fit.breakpoints, penalty, shortWeight));
    Fit last;
    // Most of the trace's candidates follow the wander: each segmentation
    // of the trace less a baseline takes those that still stand there.
    std::vector<double> sums;
    const auto segment = [&](const PreparedTrace& shifted, double scale, std::vector<std::int64_t>& breakpoints) {
        const std::vector<Candidate> holding =
            candidatesHolding(shifted, candidates, std::sqrt(variance), candidateThreshold(penalty / variance), sums);
        last = segmentation(shifted, holding, scale * penalty, shortWeight, settings);
        breakpoints = last.breakpoints;
        return segmentationCost(shifted, breakpoints, penalty, shortWeight);
    };
    const double smoothCost = fitSmoothBaseline(trace, fit.breakpoints, penalty, variance, segment);
    if (smoothCost < cost) {
        fit = std::move(last);
    }
}

// Steps 7 and 8 on the fit of one stage.
void preferDriftOrWander(PreparedTrace& trace, const std::vector<Candidate>& candidates, double penalty,
                         double shortWeight, double variance, const StepSettings& settings,
                         std::vector<double>& work, TreadSlope& slope, Fit& fit)
{
    const double lineCost =
        preferDetrended(trace, candidates, penalty, shortWeight, variance, settings, work, slope, fit);
    preferSmoothBaseline(trace, candidates, penalty, shortWeight, variance, lineCost, settings, work, slope, fit);
}

// Steps 5 and 6: segmentation at `penaltyFactor` (in units of the long-run
// noise variance), the noise again from within its segments, until the
// noise settles. `sigma` and `factor` come in as the estimate to start from
// and leave as those the returned fit used.
Fit settledFit(TraceAnalysis& a, const std::vector<Candidate>& candidates, double penaltyFactor,
               double shortWeight, bool setAside, double& sigma, double& factor,
               SegmentationMemory& memory, bool unseenSteps = false)
{
    Fit fit;
    double nextSigma = sigma;
    double nextFactor = factor;
    memory.keepMoments = true;
    NoiseEstimate estimate;
    std::vector<std::int64_t> estimatedAt;
    for (int round = 0; round < NOISE_ROUNDS; ++round) {
        // Where MaxSteps raised every round's penalty above the new one, the
        // bound, not the penalty, chose the fit: the same cuts give it again.
        const double penalty = penaltyFactor * nextSigma * nextSigma * nextFactor;
        if (round == 0 || !(penalty < fit.boundFrom)) {
            fit = segmentation(a.trace, candidates, penalty, shortWeight, *a.settings, &memory);
        }
        sigma = nextSigma;
        factor = nextFactor;
        // The same breakpoints as the round before give the same noise.
        if (round == 0 || fit.breakpoints != estimatedAt) {
            estimate = differenceNoise(a.trace, fit.breakpoints, a.work, setAside, unseenSteps);
            // Weights off from the noise in shape (noise_estimate.h); an
            // estimate from all pairs has been held against them already.
            if (!estimate.extrapolated) {
                estimate = weightShapeNoise(a.trace, fit.breakpoints, estimate);
            }
            estimatedAt = fit.breakpoints;
        }
        const NoiseEstimate again = estimate;
        if (!(again.sigma > 0.0)) {
            break;
        }
        nextSigma = again.sigma;
        nextFactor = longRunFactor(again.correlation);
        if (a.fixedNoise) {
            // A given sigma stays. The correlation is the fit's where it is
            // lower than the one before: the differences before any fit
            // count dense steps as correlation, but within a fit that missed
            // many of them they count as more, and a higher penalty from
            // them would miss more still.
            nextSigma = sigma;
            nextFactor = std::min(nextFactor, factor);
        }
        // An estimate from all pairs does not move with the fit: the
        // segmentation takes it as it is, not within 1 % of it.
        const bool takeAsIs = estimate.extrapolated && (nextSigma != sigma || nextFactor != factor);
        if (!takeAsIs && closeTo(nextSigma, sigma) && closeTo(nextFactor, factor)) {
            break;
        }
    }
    memory.keepMoments = false;
    memory.cuts = {};
    memory.intervals = {};
    return fit;
}

// Below the segmentation penalty, for noise with Gaussian tails: the levels
// of the descent (penalty.h), while each adds steps rather than false ones,
// where the segmentation's own penalty added such steps to the `decided`
// ones of the default. The first level below takes the candidates, the
// later ones every position where the fit's segments are short enough for
// that to cost little (a segmentation over every position costs about the
// samples times the segments' length: at most as much per sample as a
// trace of EVERY_POSITION_UP_TO samples). Not with MaxSteps (its bound, not
// the penalty, counts the steps) nor with a penalty given. Returns the
// penalty of the fit that stands.
double descend(TraceAnalysis& a, std::vector<Candidate>& candidates, double penaltyFactor, double shortWeight,
               double variance, std::size_t decided, SegmentationMemory& memory, Fit& fit)
{
    const StepSettings& settings = *a.settings;
    const int first = firstDescentLevel(a.penaltyFactor, penaltyFactor);
    if (settings.maxSteps >= 0 || settings.penalty > 0.0 || fit.breakpoints.size() < decided ||
        !descentHolds(fit.breakpoints.size() - decided, 0, first)) {
        return penaltyFactor;
    }
    for (int level = first;; ++level) {
        const double lower = descentPenalty(a.penaltyFactor, level);
        if (!(lower > 0.0)) {
            break;
        }
        if (level == first + 1 &&
            a.trace.valid <= EVERY_POSITION_UP_TO * static_cast<std::int64_t>(fit.breakpoints.size() + 1) &&
            candidates.size() + 1 < static_cast<std::size_t>(a.trace.count)) {
            for (std::int64_t i = 1; i < a.trace.count; ++i) {
                candidates.push_back(Candidate{i, 1, 0.0});
            }
            settleCandidates(a.trace, candidates);
        }
        Fit next = segmentation(a.trace, candidates, lower * variance, shortWeight, settings, &memory);
        if (next.breakpoints.size() < fit.breakpoints.size() ||
            !descentHolds(next.breakpoints.size() - fit.breakpoints.size(), level - 1, level)) {
            break;
        }
        fit = std::move(next);
        penaltyFactor = lower;
    }
    return penaltyFactor;
}

// With the default penalty, the penalty of the segmentation once the first
// stage found `steps` steps (penalty.h); else the one penalty. With steps
// beyond counting, the lowest it can be (for the candidates' threshold).
double wherePenalty(const TraceAnalysis& a, std::size_t steps)
{
    if (a.settings->penalty > 0.0) {
        return a.penaltyFactor;
    }
    return segmentationPenalty(a.penaltyFactor, a.trace.valid, steps);
}

void writeReport(const double* signal, const PreparedTrace& trace, const Fit& fit, double sigma,
                 double factor, double* levels, TraceReport& report)
{
    const std::vector<Moments> segments = intervalMoments(trace, fit.breakpoints);
    const double spread = sigma * std::sqrt(factor);  // of a sample of weight 1, in z
    constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

    report.segments.clear();
    std::int64_t begin = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::int64_t end = k < fit.breakpoints.size() ? fit.breakpoints[k] : trace.count;
        Segment segment;
        segment.first = static_cast<std::int32_t>(begin);
        segment.last = static_cast<std::int32_t>(end - 1);
        std::int64_t samples = trace.weights.empty() ? end - begin : 0;  // no weights: every one enters
        for (std::int64_t j = begin; j < end && !trace.weights.empty(); ++j) {
            samples = samples + (trace.weights[j] > 0.0 ? 1 : 0);
        }
        segment.samples = static_cast<std::int32_t>(samples);
        const bool any = segments[k].weight > 0.0;
        segment.level = any ? trace.toSignal(segments[k].mean) : NAN_VALUE;
        segment.error = any ? trace.toSignalScale(spread / std::sqrt(segments[k].weight)) : NAN_VALUE;
        report.segments.push_back(segment);
        begin = end;
    }

    report.steps.clear();
    for (std::size_t k = 0; k < fit.breakpoints.size(); ++k) {
        const Moments& left = segments[k];
        const Moments& right = segments[k + 1];
        Step step;
        step.position = static_cast<std::int32_t>(fit.breakpoints[k]);
        step.size = report.segments[k + 1].level - report.segments[k].level;
        const double error = spread * std::sqrt(1.0 / left.weight + 1.0 / right.weight);
        step.significance = magnitude(right.mean - left.mean) / error;
        step.window = fit.windows[k];
        report.steps.push_back(step);
    }

    // The levels overwrite the working copy of the trace only now.
    begin = 0;
    for (std::size_t k = 0; k < report.segments.size(); ++k) {
        const std::int64_t end = static_cast<std::int64_t>(report.segments[k].last) + 1;
        if (!trace.anyMissing) {
            std::fill(levels + begin, levels + end, report.segments[k].level);
        } else {
            for (std::int64_t j = begin; j < end; ++j) {
                levels[j] = std::isfinite(signal[j]) ? report.segments[k].level : NAN_VALUE;
            }
        }
        begin = end;
    }
}



}  // namespace

EngineStatus beginAnalysis(TraceAnalysis& a)
{
    const StepSettings& settings = *a.settings;
    EngineStatus status = checkStepSettings(settings, a.count, a.weights != nullptr);
    if (status == ENGINE_OK) {
        status = checkWeights(a.weights, a.count);
    }
    if (status != ENGINE_OK) {
        return status;
    }
    if (settings.missing == MISSING_ERROR) {
        for (std::int32_t j = 0; j < a.count; ++j) {
            if (!std::isfinite(a.signal[j])) {
                return ENGINE_MISSING;
            }
        }
    }
    TraceReport& report = *a.report;
    report = TraceReport{};
    a.active = false;
    if (a.count <= 0) {
        return ENGINE_OK;
    }

    // 1. Prepare.
    PreparedTrace& trace = a.trace;
    prepareTrace(a.signal, a.weights, a.count, a.levels, a.work, trace);

    // 2. Noise.
    NoiseEstimate noise = differenceNoise(trace, {}, a.work);
    a.fixedNoise = settings.noise > 0.0;
    if (a.fixedNoise) {
        noise.sigma = timesPowerOfTwo(settings.noise, -trace.shift);
    }
    a.penaltyFactor = settings.penalty > 0.0 ? settings.penalty : defaultPenalty(trace.valid);
    report.penalty = a.penaltyFactor;
    if (!(noise.sigma > 0.0) || trace.valid < 2) {
        return ENGINE_OK;  // a constant trace, or too few samples: one segment
    }
    a.active = true;
    a.sigma = rescaleToNoise(trace, noise.sigma);
    a.factor = longRunFactor(noise.correlation);
    const double penalty = a.penaltyFactor * a.sigma * a.sigma * a.factor;

    // 3. Lone outliers.
    trace.outlierBound = std::sqrt(penalty);
    const std::vector<std::int64_t> outliers = findLoneOutliers(trace, trace.outlierBound);
    for (const std::int64_t j : outliers) {
        report.outliers.push_back(static_cast<std::int32_t>(j));
        if (settings.outliers == OUTLIERS_IGNORE) {
            trace.excludeOutlier(j);
        } else {
            a.candidates.push_back(Candidate{j, 1, 0.0});
            if (j + 1 < trace.count) {
                a.candidates.push_back(Candidate{j + 1, 1, 0.0});
            }
        }
    }

    // 4. The windows whose statistics propose candidates.
    if (settings.windowCount > 0) {
        for (std::int32_t k = 0; k < settings.windowCount; ++k) {
            if (settings.windows[k] <= trace.count) {
                a.windows.push_back(settings.windows[k]);
            }
        }
    } else {
        a.windows = defaultWindows(trace.count);
    }
    report.windows = a.windows;
    return ENGINE_OK;
}

const double* analysisWeights(const TraceAnalysis& a)
{
    return a.trace.weights.empty() ? nullptr : a.trace.weights.data();
}

namespace {

// Candidates are kept at the lower of the two stages' penalties: the
// segmentation may use it.
double scanThreshold(const TraceAnalysis& a)
{
    return candidateThreshold(wherePenalty(a, static_cast<std::size_t>(a.trace.count)));
}

}  // namespace

void addCandidates(TraceAnalysis& a, std::int32_t window, const double* statistic)
{
    scanCandidates(a.trace, window, a.sigma * std::sqrt(a.factor), scanThreshold(a), statistic, a.candidates);
}

void addWindowCandidates(TraceAnalysis& a, unsigned threads)
{
    windowCandidates(a.trace, a.windows, a.sigma * std::sqrt(a.factor), scanThreshold(a), threads,
                     a.candidates);
}

void finishAnalysis(TraceAnalysis& a)
{
    const StepSettings& settings = *a.settings;
    TraceReport& report = *a.report;
    PreparedTrace& trace = a.trace;
    Fit fit;
    if (!a.active) {
        report.noise = a.fixedNoise ? settings.noise : 0.0;
        if (a.count > 0) {
            writeReport(a.signal, trace, fit, 0.0, 1.0, a.levels, report);
        }
        return;
    }
    std::vector<Candidate>& candidates = a.candidates;
    if (trace.count <= EVERY_POSITION_UP_TO) {
        for (std::int64_t i = 1; i < trace.count; ++i) {
            candidates.push_back(Candidate{i, 1, 0.0});
        }
    }
    settleCandidates(trace, candidates);

    // 5-7. Segmentation, the noise again from within its segments, and the
    // drift: first at the default penalty, which decides whether there are
    // steps; where there are, all again at the segmentation's penalty, from
    // the noise of the first fit.
    const double tail = noiseTail(report.outliers.size(), trace.valid);
    double sigma = a.sigma;
    double factor = a.factor;
    double penaltyFactor = a.penaltyFactor;
    double shortWeight = shortWeightWhether(tail);
    // The first stage takes the candidates its own threshold admits.
    std::vector<Candidate> strong;
    const double threshold = candidateThreshold(a.penaltyFactor);
    for (const Candidate& c : candidates) {
        if (c.strength == 0.0 || c.strength >= threshold) {
            strong.push_back(c);
        }
    }
    SegmentationMemory memory;
    TreadSlope slope;
    fit = settledFit(a, strong, penaltyFactor, shortWeight, false, sigma, factor, memory);
    preferDriftOrWander(trace, strong, penaltyFactor * sigma * sigma * factor, shortWeight,
                        sigma * sigma * factor, settings, a.work, slope, fit);
    // At most one step found (no second stage), but the differences within
    // the fit show dense steps (beyond chance, as only steps make them): the
    // noise the differences of all pairs gave before the fit was too
    // large for the candidates, and the default penalty is not what decides
    // then. The candidates again from the noise of all pairs extrapolated to
    // lag 0, and the segmentation's stage at its floor, 2 ln N (with a
    // penalty given, that penalty).
    bool denseSteps = false;
    if (fit.breakpoints.size() <= 1 && !a.fixedNoise && trace.count > EVERY_POSITION_UP_TO) {
        const NoiseEstimate dense = denseStepsNoise(trace, fit.breakpoints, a.work);
        if (dense.sigma > 0.0) {
            denseSteps = true;
            sigma = dense.sigma;
            factor = 1.0;
            a.sigma = sigma;
            a.factor = factor;
            std::vector<Candidate> kept;
            for (const Candidate& c : candidates) {
                if (c.window == 1 && c.strength == 0.0) {
                    kept.push_back(c);  // outliers' cuts
                }
            }
            candidates.swap(kept);
            addWindowCandidates(a, 1);
            settleCandidates(trace, candidates);
            memory = SegmentationMemory{};
            if (!(wherePenalty(a, static_cast<std::size_t>(trace.count)) < a.penaltyFactor)) {
                fit = settledFit(a, candidates, penaltyFactor, shortWeight, false, sigma, factor, memory);
                preferDriftOrWander(trace, candidates, penaltyFactor * sigma * sigma * factor, shortWeight,
                                    sigma * sigma * factor, settings, a.work, slope, fit);
            }
        }
    }
    const std::size_t found = denseSteps ? static_cast<std::size_t>(trace.count) : fit.breakpoints.size();
    if ((denseSteps || !fit.breakpoints.empty()) && wherePenalty(a, found) < a.penaltyFactor) {
        penaltyFactor = wherePenalty(a, found);
        const double whereTail = noiseTailWhere(report.outliers.size(), trace.valid);
        shortWeight = shortWeightWhere(whereTail);
        const std::size_t decided = fit.breakpoints.size();
        fit = settledFit(a, candidates, penaltyFactor, shortWeight, whereTail == 0.0, sigma, factor, memory,
                         true);
        // The ladder keeps one peak of each sign per window, so steps closer
        // than the windows hide each other: where they are dense, the last
        // segmentation, at the noise settled, takes every position.
        if (trace.count > EVERY_POSITION_UP_TO &&
            trace.valid <= DENSE_SEGMENTS * static_cast<std::int64_t>(fit.breakpoints.size() + 1)) {
            for (std::int64_t i = 1; i < trace.count; ++i) {
                candidates.push_back(Candidate{i, 1, 0.0});
            }
            settleCandidates(trace, candidates);
            fit = segmentation(trace, candidates, penaltyFactor * sigma * sigma * factor, shortWeight, settings,
                               &memory);
        }
        if (whereTail == 0.0) {
            penaltyFactor =
                descend(a, candidates, penaltyFactor, shortWeight, sigma * sigma * factor, decided, memory, fit);
        }
        preferDriftOrWander(trace, candidates, penaltyFactor * sigma * sigma * factor, shortWeight,
                            sigma * sigma * factor, settings, a.work, slope, fit);
    }
    report.penalty = penaltyFactor;
    // 8. Report.
    report.noise = trace.toSignalScale(sigma);
    report.correlation = factor;
    writeReport(a.signal, trace, fit, sigma, factor, a.levels, report);
}

EngineStatus analyseTrace(const double* signal, const double* weights, std::int32_t count,
                          const StepSettings& settings, double* levels, TraceReport& report)
{
    TraceAnalysis a;
    a.signal = signal;
    a.weights = weights;
    a.count = count;
    a.levels = levels;
    a.settings = &settings;
    a.report = &report;
    const EngineStatus status = beginAnalysis(a);
    if (status != ENGINE_OK) {
        return status;
    }
    if (a.active) {
        addWindowCandidates(a, 1);
    }
    finishAnalysis(a);
    return ENGINE_OK;
}
