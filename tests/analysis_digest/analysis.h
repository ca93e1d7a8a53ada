// One whole analysis (statistic and extrema, threshold and merge,
// refinement) of a fixed synthetic signal, and a digest of all its results.
// The Windows test host runs it through the plug-ins under wine
// (windows/loader/pipeline_cases.cpp); the program analysis_digest runs it
// through the library built for the build machine, so that the two digests
// show whether both builds compute the same doubles, bit for bit.
#ifndef TESTS_ANALYSIS_DIGEST_ANALYSIS_H
#define TESTS_ANALYSIS_DIGEST_ANALYSIS_H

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

#endif  // TESTS_ANALYSIS_DIGEST_ANALYSIS_H
