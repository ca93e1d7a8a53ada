// A whole analysis through the three plug-ins, each result handed to the
// next as a user would, compared bit for bit with the library's own.
#include "case_support.h"

#include "breakpoint.h"
#include "analysis.h"

namespace {

std::vector<std::size_t> column(const std::vector<double>& signal)
{
    return {signal.size(), 1};
}

// Runs the three stages in order and feeds each the arrays the plug-in before it returned, not the
// expected ones, so a wrong value is carried on as it would be for a user. It returns early when a
// stage leaves out an output, because the next call and the digest need it.
void analyse(const Modules& modules, CaseReport& report, bool weighted)
{
    const AnalysisInput input = analysisInput(weighted);
    const Analysis expected = analyseWithLibrary(input);
    // LIST_END closes the list, so two entries before it mean at least two breakpoints. With
    // fewer, equal results would prove little.
    report.expect(expected.refined[0] != LIST_END && expected.refined[1] != LIST_END,
                  "the fixture yields fewer than two breakpoints");

    const embedded::Array signal = embedded::doubleColumn(input.signal);
    // The unweighted call leaves the third argument out altogether instead of passing an empty
    // one.
    const embedded::Outcome steps = callModule(
        report, modules["velmora"], 2,
        weighted ? inputs(embedded::doubleColumn(input.signal), embedded::doubleScalar(input.window),
                          embedded::doubleColumn(input.weights))
                 : inputs(embedded::doubleColumn(input.signal), embedded::doubleScalar(input.window)));
    expectReturned(report, steps);
    expectDoubleOutput(report, steps, 0, column(input.signal), expected.statistic);
    expectInt32Output(report, steps, 1, column(input.signal), expected.extrema);
    if (steps.outputs.size() != 2 || !steps.outputs[0] || !steps.outputs[1])
        return;

    // A list of nothing but its terminator: no breakpoints are known before the first merge.
    const embedded::Array noBreakpoints = embedded::int32Scalar(LIST_END);
    const embedded::Array threshold = embedded::doubleScalar(input.threshold);
    const embedded::Array tolerance = embedded::int32Scalar(input.tolerance);
    // Statistic and extrema are passed as the very arrays velmora returned, which also tests that
    // one plug-in accepts another's output.
    const embedded::Outcome merge =
        callModule(report, modules["tessard"], 1,
                   {steps.outputs[0], steps.outputs[1], noBreakpoints, threshold, tolerance});
    expectReturned(report, merge);
    expectInt32Output(report, merge, 0, column(input.signal), expected.merged);
    if (merge.outputs.empty() || !merge.outputs[0])
        return;

    const embedded::Outcome refine =
        callModule(report, modules["quorrin"], 1,
                   {signal, merge.outputs[0]});
    expectReturned(report, refine);
    expectInt32Output(report, refine, 0, column(input.signal), expected.refined);
    if (refine.outputs.empty() || !refine.outputs[0])
        return;

    // What the plug-ins computed, for comparison with other builds.
    const Analysis actual{steps.outputs[0].values<double>(), steps.outputs[1].values<std::int32_t>(),
                          merge.outputs[0].values<std::int32_t>(),
                          refine.outputs[0].values<std::int32_t>()};
    // The digest is taken from the plug-ins' values, not the expected ones, so it is noted even
    // when a comparison above has failed.
    report.notes.push_back(std::string("digest ") + (weighted ? "weighted " : "unweighted ") +
                           digest(actual));
}

void unweighted(const Modules& modules, CaseReport& report)
{
    analyse(modules, report, false);
}

void weighted(const Modules& modules, CaseReport& report)
{
    analyse(modules, report, true);
}

const Case CASES[] = {
    {"whole analysis, unweighted statistic, equals the library's", unweighted},
    {"whole analysis, weighted statistic, equals the library's", weighted},
};

}  // namespace

std::span<const Case> pipelineCases()
{
    return CASES;
}
