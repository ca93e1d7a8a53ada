// quorrin through the plug-in: refinement of a step, the result's shape
// whatever the signal's, and every error it reports.
#include "case_support.h"

using embedded::Array;

namespace {

// The level changes between index 2 and index 3, counted from 0.
const std::vector<double> STEP = {0, 0, 0, 1, 1, 1};

// The list {2, -1} must come back as 3, the first sample of the upper level, then the terminator
// -1, then zeros up to the signal's six elements. A list of only -1 stays without entries, and the
// 2-by-3 signal still gives a 6-by-1 result.
void refines(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        std::vector<std::int32_t> refined;
    };
    Row rows[] = {
        {1, inputs(embedded::doubleColumn(STEP), embedded::int32Column({2, -1})),
         {3, -1, 0, 0, 0, 0}},
        // A row signal and a list longer than its terminator, no output
        // requested: still a 6-by-1 column.
        {0, inputs(embedded::doubles(1, 6, STEP), embedded::int32Column({2, -1, 7, 7})),
         {3, -1, 0, 0, 0, 0}},
        {1, inputs(embedded::doubles(2, 3, STEP), embedded::int32Scalar(-1)), {-1, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["quorrin"], row.nlhs, row.arguments);
        expectReturned(report, outcome);
        expectInt32Output(report, outcome, 0, {6, 1}, row.refined);
    }
}

// Each row departs from a valid call in one respect, so the identifier can be put down to it. In
// the last two rows the lists have their terminator; the entry 0 is refused in one, and the
// descending pair 3, 2 in the other.
void errors(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        const char* identifier;
    };
    // The valid arguments are made afresh for each row.
    const auto signal = [] { return embedded::doubleColumn(STEP); };
    const auto list = [] { return embedded::int32Column({2, -1}); };
    Row rows[] = {
        {1, inputs(signal(), list(), list()), "quorrin:nargin"},
        {2, inputs(signal(), list()), "quorrin:nargout"},
        {1, inputs(embedded::doubles(1, 0, {}), list()), "quorrin:empty"},
        {1, inputs(signal(), embedded::doubleColumn({2, -1})), "quorrin:notInt32"},
        {1, inputs(signal(), embedded::int32Column({0, -1})), "quorrin:badEntry"},
        {1, inputs(signal(), embedded::int32Column({3, 2, -1})), "quorrin:badEntry"},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["quorrin"], row.nlhs, row.arguments);
        expectError(report, outcome, row.identifier);
    }
}

const Case CASES[] = {
    {"refinement of a step from a column, a row and a matrix signal", refines},
    {"errors: identifiers", errors},
};

}  // namespace

std::span<const Case> quorrinCases()
{
    return CASES;
}
