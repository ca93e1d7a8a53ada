// One whole analysis (statistic and extrema, threshold and merge,
// refinement) of a fixed synthetic signal, and a digest of all its results;
// and a fixed collection analysed by stepfit, with a digest of its tables.
// The Windows test host runs them through the plug-ins under wine
// (windows/loader/pipeline_cases.cpp, stepfit_cases.cpp); the program
// analysis_digest runs them through the library and the engine built for
// the build machine, so that the digests show whether both builds compute
// the same doubles, bit for bit.
#ifndef TESTS_ANALYSIS_DIGEST_ANALYSIS_H
#define TESTS_ANALYSIS_DIGEST_ANALYSIS_H

#include "step_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AnalysisInput {
    std::vector<double> signal;
    std::vector<double> weights;  // empty for the unweighted statistic
    std::int32_t window;
    double threshold;
    std::int32_t tolerance;
};

// Each result with the room the modules give it: one slot per sample.
struct Analysis {
    std::vector<double> statistic;
    std::vector<std::int32_t> extrema;
    std::vector<std::int32_t> merged;
    std::vector<std::int32_t> refined;
};

// A few thousand samples of steps in noise from a fixed generator, so that
// every build sees the same doubles; weights between 0.5 and 1.5 if asked.
AnalysisInput analysisInput(bool weighted);

// The analysis as the three modules run it, straight on the library.
Analysis analyseWithLibrary(const AnalysisInput& input);

// 64-bit FNV-1a over the bytes of every result, in hexadecimal.
std::string digest(const Analysis& analysis);

// A collection of traces of mixed lengths (an empty one, one of a single
// sample, a NaN sample, a lone outlier) as stepfit takes it: every input
// as the module gets it, and the settings as the engine takes them.
struct StepfitInput {
    std::vector<double> signal;
    std::vector<double> lengths;
    std::vector<double> weights;      // empty: unweighted
    std::vector<double> windows;      // empty: the default ladder
    std::vector<double> settings;     // the settings row, NaN for a default
    std::vector<std::int32_t> engineWindows;
    StepSettings engineSettings;
};

// Unweighted with every default; weighted with windows and settings given.
StepfitInput stepfitInput(bool weighted);

// The six tables of stepfit, column-major, with their rows and columns:
// steps, levels, traces, segments, outliers, windows.
struct StepfitTables {
    std::vector<double> tables[6];
    std::size_t rows[6];
    std::size_t columns[6];
};

// The tables as the stepfit module lays out the engine's reports
// (analyseTraces on one thread) for this input.
StepfitTables stepfitWithEngine(const StepfitInput& input);

// 64-bit FNV-1a over the shapes and bytes of the six tables.
std::string digest(const StepfitTables& tables);

#endif  // TESTS_ANALYSIS_DIGEST_ANALYSIS_H
