// Levels on a smooth baseline: the model of a trace whose baseline wanders
// slowly (a swing, a slow oscillation), which the staircase alone takes for
// many small steps. smooth_baseline.cpp has the model, the cost and the fit.
#ifndef ENGINE_SMOOTH_BASELINE_H
#define ENGINE_SMOOTH_BASELINE_H

#include "prepared_trace.h"

#include <cstdint>
#include <functional>
#include <vector>

// The signature of a wander in standard deviations, which treadsWander
// compares with its bound: about N(0, 1) on flat treads, 0 for a trace of one
// segment. A trace without weights gives the doubles of the same trace with
// weights of 1 (a shorter route to them).
double wanderEvidence(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double variance);

// Whether the treads of a staircase show the signature of a wander: the
// slopes of neighbouring treads (each in standard errors, at the long-run
// noise `variance`) agree in sign far more than noise lets them.
bool treadsWander(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                  double variance);

// Segments the trace as it stands (its z is the signal less a baseline) at
// `scale` times the penalty: writes the breakpoints and returns the
// penalised cost of that segmentation at the penalty itself.
using BaselineSegmentation =
    std::function<double(const PreparedTrace& shifted, double scale, std::vector<std::int64_t>& breakpoints)>;

// Fits levels plus a smooth baseline, each coefficient of the baseline
// beyond a constant paying half the step `penalty`, for a few knot spacings
// and from two starts (the spline of the whole trace, and the one that goes
// with the `staircase` breakpoints), and returns the lowest penalised cost
// found: infinity when the trace is too short for any spacing, or when the
// treads of that fit, on the trace less its baseline, still show a wander
// (treadsWander at the long-run noise `variance`). The last call of
// `segment` is the segmentation of that fit. trace.z is restored on return.
double fitSmoothBaseline(PreparedTrace& trace, const std::vector<std::int64_t>& staircase, double penalty,
                         double variance, const BaselineSegmentation& segment);

#endif  // ENGINE_SMOOTH_BASELINE_H
