// tessard through the plug-in: the merges of a worked example, the shape of
// the result, and every error it reports, the one raised after its private
// copy existed included.
#include "case_support.h"

#include <cmath>

using embedded::Array;

namespace {

const std::vector<double> STATISTIC = {0, 3, -0.5, -4, 0.2, 5, 0.1, -2, 0, 1.5};

Array statisticColumn()
{
    return embedded::doubleColumn(STATISTIC);
}

Array extrema()
{
    return embedded::int32Column({1, 3, 5, 7, 9, -1});
}

void merges(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        std::vector<std::size_t> dims;
        std::vector<std::int32_t> merged;
    };
    const auto breakpoints = [] { return embedded::int32Column({4, 8, -1}); };
    Row rows[] = {
        // 3 and 5 lie within 1 of the breakpoint 4, 7 within 1 of 8; 9 is
        // below the threshold.
        {1,
         inputs(statisticColumn(), extrema(), breakpoints(), embedded::doubleScalar(2.0),
                embedded::int32Scalar(1)),
         {10, 1},
         {1, 4, 8, -1, 0, 0, 0, 0, 0, 0}},
        // The first call of an analysis, with no output requested.
        {0,
         inputs(statisticColumn(), extrema(), embedded::int32Scalar(-1), embedded::doubleScalar(2.0),
                embedded::int32Scalar(0)),
         {10, 1},
         {1, 3, 5, 7, -1, 0, 0, 0, 0, 0}},
        // The result takes the statistic's shape.
        {1,
         inputs(embedded::doubles(2, 5, STATISTIC), extrema(), breakpoints(),
                embedded::doubleScalar(2.0), embedded::int32Scalar(1)),
         {2, 5},
         {1, 4, 8, -1, 0, 0, 0, 0, 0, 0}},
        {1,
         inputs(statisticColumn(), extrema(), breakpoints(), embedded::doubleScalar(std::nan("")),
                embedded::int32Scalar(1)),
         {10, 1},
         {4, 8, -1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["tessard"], row.nlhs, row.arguments);
        expectReturned(report, outcome);
        expectInt32Output(report, outcome, 0, row.dims, row.merged);
    }
}

void errors(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        const char* identifier;
    };
    const auto noBreakpoints = [] { return embedded::int32Scalar(-1); };
    const auto threshold = [] { return embedded::doubleScalar(2.0); };
    const auto tolerance = [] { return embedded::int32Scalar(1); };
    Row rows[] = {
        {1, inputs(statisticColumn(), extrema(), noBreakpoints(), threshold()), "tessard:nargin"},
        {2, inputs(statisticColumn(), extrema(), noBreakpoints(), threshold(), tolerance()),
         "tessard:nargout"},
        {1, inputs(embedded::doubles(0, 1, {}), extrema(), noBreakpoints(), threshold(), tolerance()),
         "tessard:empty"},
        {1,
         inputs(statisticColumn(), extrema(), noBreakpoints(), threshold(),
                embedded::doubleScalar(1)),
         "tessard:notInt32"},
        {1,
         inputs(statisticColumn(), embedded::int32Column({1, 3}), noBreakpoints(), threshold(),
                tolerance()),
         "tessard:noTerminator"},
        {1,
         inputs(statisticColumn(), embedded::int32Column({1, 10, -1}), noBreakpoints(), threshold(),
                tolerance()),
         "tessard:badEntry"},
        // Reported after the merge, when the gateway's private copy of the
        // extrema has existed: it must be gone before the host longjmps.
        {1,
         inputs(embedded::doubleColumn({0, 5, -5}), embedded::int32Column({1, 2, -1}),
                embedded::int32Column({0, -1}), threshold(), embedded::int32Scalar(0)),
         "tessard:noRoom"},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["tessard"], row.nlhs, row.arguments);
        expectError(report, outcome, row.identifier);
    }
}

const Case CASES[] = {
    {"merges of the worked example, its first call, a 2-by-5 statistic, a NaN threshold", merges},
    {"errors: identifiers", errors},
};

}  // namespace

std::span<const Case> tessardCases()
{
    return CASES;
}
