// stepfit through the plug-in: a collection's six tables equal to the
// engine's own (built into this host) bit for bit, with a digest that
// scripts/test.d/30-win32.sh compares with the engine built natively; the
// same collection as a cell array; the outputs as asked for; and every
// error it reports, by identifier.
#include "case_support.h"

#include "analysis.h"

#include <cmath>
#include <string>

using embedded::Array;

namespace {

// A 0-by-0 double array, passed in the place of an argument that is not given.
Array empty() { return Array(embedded::ElementClass::Double, {0, 0}); }

Array rowOrEmpty(const std::vector<double>& values)
{
    return values.empty() ? empty() : embedded::doubles(1, values.size(), values);
}

// The order is fixed: signal, lengths, weights, windows, settings. The slot numbers 0 to 4 in the
// error cases count along it.
std::vector<Array> arguments(const StepfitInput& input)
{
    return inputs(embedded::doubleColumn(input.signal), rowOrEmpty(input.lengths),
                  input.weights.empty() ? empty() : embedded::doubleColumn(input.weights),
                  rowOrEmpty(input.windows), rowOrEmpty(input.settings));
}

// Compares the six outputs with the tables the engine gives for the same input, then collects the
// plug-in's own values for the digest. The digest is noted only when all six outputs are there.
void analyse(const Modules& modules, CaseReport& report, bool weighted)
{
    const StepfitInput input = stepfitInput(weighted);
    const StepfitTables expected = stepfitWithEngine(input);
    // These two guard the fixture: tables with hardly any rows would agree without testing much.
    report.expect(expected.rows[0] > 20, "the fixture yields few steps");
    report.expect(expected.rows[4] > 0, "the fixture yields no outlier");

    const embedded::Outcome outcome = callModule(report, modules["stepfit"], 6, arguments(input));
    expectReturned(report, outcome);
    StepfitTables actual;
    for (std::size_t k = 0; k < 6; ++k) {
        expectDoubleOutput(report, outcome, k, {expected.rows[k], expected.columns[k]}, expected.tables[k]);
        // The output must exist before its dims and values are read; a missing one ends the case
        // here.
        if (k >= outcome.outputs.size() || !outcome.outputs[k])
            return;
        const std::vector<std::size_t>& dims = outcome.outputs[k].dims();
        actual.rows[k] = dims[0];
        actual.columns[k] = dims.size() > 1 ? dims[1] : 1;
        actual.tables[k] = outcome.outputs[k].values<double>();
    }
    // What the plug-in computed, for comparison with the native build.
    report.notes.push_back(std::string("digest stepfit ") + (weighted ? "weighted " : "unweighted ") +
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

// The same collection as a cell array of its traces, every other one a
// row: the same tables, and each trace's levels in a cell of its own.
void cellArray(const Modules& modules, CaseReport& report)
{
    const StepfitInput input = stepfitInput(false);
    const StepfitTables expected = stepfitWithEngine(input);
    std::vector<Array> traces;
    std::size_t offset = 0;
    for (std::size_t t = 0; t < input.lengths.size(); ++t) {
        // The lengths are doubles, as the plug-in takes them, and add up along the signal: offset
        // is where trace t starts.
        const std::size_t n = static_cast<std::size_t>(input.lengths[t]);
        const std::vector<double> samples(input.signal.begin() + offset, input.signal.begin() + offset + n);
        // Traces 0, 2, 4, ... are columns and the others rows. The levels must come back in the
        // same shapes, which is checked below.
        traces.push_back(t % 2 == 0 ? embedded::doubleColumn(samples) : embedded::doubles(1, n, samples));
        offset += n;
    }
    // Taken before the traces are moved into the cell array, after which their size can no longer
    // be relied on.
    const std::size_t count = traces.size();
    // The lengths stay empty because the cells already separate the traces.
    std::vector<Array> in = inputs(embedded::cellArray(1, count, std::move(traces)), empty(), empty(),
                                   rowOrEmpty(input.windows), rowOrEmpty(input.settings));
    const embedded::Outcome outcome = callModule(report, modules["stepfit"], 6, in);
    expectReturned(report, outcome);
    // Table 1, the levels, is left out because here it comes back as a cell array; it is checked
    // on its own below.
    for (const std::size_t k : {0, 2, 3, 4, 5})
        expectDoubleOutput(report, outcome, k, {expected.rows[k], expected.columns[k]}, expected.tables[k]);
    if (outcome.outputs.size() < 2 || !outcome.outputs[1])
        return;
    const Array& levels = outcome.outputs[1];
    report.expect(levels.elementClass() == embedded::ElementClass::Cell && levels.elements() == count,
                  "the levels are no cell array of one element per trace");
    // The same condition again, now as a guard: the loop reads one cell per trace, which needs a
    // cell array of that size.
    if (levels.elementClass() != embedded::ElementClass::Cell || levels.elements() != count)
        return;
    std::vector<double> joined;
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t n = static_cast<std::size_t>(input.lengths[t]);
        const std::vector<std::size_t> shape = t % 2 == 0 ? std::vector<std::size_t>{n, 1}
                                                          : std::vector<std::size_t>{1, n};
        report.expect(levels.cell(t) && levels.cell(t).dims() == shape,
                      "the levels of trace " + std::to_string(t + 1) + " are not shaped as the trace");
        // A missing cell or one of another class cannot be read as doubles, so the case ends; the
        // comparison of the joined levels would have no meaning then.
        if (!levels.cell(t) || levels.cell(t).elementClass() != embedded::ElementClass::Double)
            return;
        const std::vector<double> part = levels.cell(t).values<double>();
        joined.insert(joined.end(), part.begin(), part.end());
    }
    // Laid end to end in trace order, the cells must give the single levels table of the
    // collection form, bit for bit.
    report.expect(embedded::sameBits(joined, expected.tables[1]));
}

// Fewer outputs asked for: max(1, nlhs) of them, each as in the full call.
void outputsAsAskedFor(const Modules& modules, CaseReport& report)
{
    const StepfitInput input = stepfitInput(false);
    const StepfitTables expected = stepfitWithEngine(input);
    // 0 must still give one output, and 5 leaves out just the last table; the full six are covered
    // by the collection cases.
    for (const int nlhs : {0, 1, 2, 5}) {
        const embedded::Outcome outcome = callModule(report, modules["stepfit"], nlhs, arguments(input));
        expectReturned(report, outcome);
        const std::size_t slots = nlhs < 1 ? 1 : static_cast<std::size_t>(nlhs);
        report.expect(outcome.outputs.size() == slots, std::to_string(nlhs) + " outputs asked for: " +
                                                           std::to_string(outcome.outputs.size()) + " slots");
        // The second bound keeps the loop inside the outputs when there are too few, which the
        // check above has already reported.
        for (std::size_t k = 0; k < slots && k < outcome.outputs.size(); ++k)
            expectDoubleOutput(report, outcome, k, {expected.rows[k], expected.columns[k]}, expected.tables[k]);
    }
}

// Each row breaks one rule of an otherwise acceptable call and expects the identifier for it. A
// second table then looks at the numbers inside some of the messages.
void errors(const Modules& modules, CaseReport& report)
{
    struct Row {
        int nlhs;
        std::vector<Array> arguments;
        const char* identifier;
    };
    // Ten samples with a jump of about 4 after the fourth. The lengths and weights in the rows
    // below are right or wrong against this count of ten.
    const std::vector<double> x = {0, 0.1, -0.1, 0, 4, 4.1, 3.9, 4, 4.2, 3.8};
    const auto signal = [&] { return embedded::doubleColumn(x); };
    // The settings row with setting k (0-based) set to v.
    const auto setting = [](std::size_t k, double v) {
        // The settings before k are NaN, which the gateway has to let pass for the expected
        // identifier to appear. setting(2, 1.5) gives the row NaN, NaN, 1.5.
        std::vector<double> s(k + 1, NAN);
        s[k] = v;
        return embedded::doubles(1, s.size(), s);
    };
    const auto with = [&](std::size_t slot, Array value) {
        // Starts from a call with only the signal given and replaces one slot, so the other four
        // cannot cause the error.
        std::vector<Array> in = inputs(signal(), empty(), empty(), empty(), empty());
        in[slot] = std::move(value);
        return in;
    };
    std::vector<double> gappy = x;
    // With lengths {5, 5} index 7 falls into the second trace, which holds indices 5 to 9. That is
    // why a message below must begin its count with trace 2.
    gappy[7] = INFINITY;
    // The lengths {5, 4} are whole but add up to 9, while {5.5, 4.5} add up to 10 but are not
    // whole. Two weights are too few for ten samples, and in the row of ten one is negative. The
    // infinite sample is an error only together with setting 5 at 1, so that row passes both.
    Row rows[] = {
        {1, inputs(signal(), empty(), empty(), empty()), "stepfit:nargin"},
        {7, inputs(signal(), empty(), empty(), empty(), empty()), "stepfit:nargout"},
        {1, with(1, embedded::int32Scalar(10)), "stepfit:notDouble"},
        {1, with(1, embedded::doubles(1, 2, {5, 4})), "stepfit:lengths"},
        {1, with(1, embedded::doubles(1, 2, {5.5, 4.5})), "stepfit:lengths"},
        {1, with(2, embedded::doubleColumn({1, 1})), "stepfit:weights"},
        {1, with(2, embedded::doubleColumn({1, 1, 1, 1, 1, -1, 1, 1, 1, 1})), "stepfit:weights"},
        {1, with(3, embedded::doubleScalar(0)), "stepfit:windows"},
        {1, with(4, embedded::doubles(1, 8, std::vector<double>(8, NAN))), "stepfit:settings"},
        {1, with(4, setting(0, -1)), "stepfit:penalty"},
        {1, with(4, setting(1, INFINITY)), "stepfit:noise"},
        {1, with(4, setting(2, 1.5)), "stepfit:maxSteps"},
        {1, with(4, setting(3, 0)), "stepfit:minSegment"},
        {1, with(4, setting(4, 2)), "stepfit:outliers"},
        {1, with(4, setting(5, -1)), "stepfit:missing"},
        {1, with(4, setting(6, 1025)), "stepfit:threads"},
        {1, with(0, embedded::cellArray(1, 2, inputs(signal(), embedded::int32Scalar(1)))), "stepfit:notDouble"},
        {1, with(0, embedded::cellArray(1, 1, inputs(embedded::doubles(2, 2, {1, 2, 3, 4})))), "stepfit:notVector"},
        {2, inputs(embedded::doubleColumn(gappy), embedded::doubles(1, 2, {5, 5}), empty(), empty(), setting(5, 1)),
         "stepfit:missingSample"},
    };
    for (const Row& row : rows) {
        const embedded::Outcome outcome = callModule(report, modules["stepfit"], row.nlhs, row.arguments);
        expectError(report, outcome, row.identifier);
    }

    // Counts in messages come through this build's printf (the texts are
    // the gateway test's own; here only the numbers they name).
    struct Counted {
        std::vector<Array> arguments;
        const char* part;
    };
    // {5, 4.5, 0.5} adds up to the right total, 10, so the fraction is what must be reported, and
    // at its first place: element 2, counted from 1.
    Counted counted[] = {
        {with(4, embedded::doubles(1, 9, std::vector<double>(9, NAN))), "has 9 values; at most 7"},
        {with(1, embedded::doubles(1, 3, {5, 4.5, 0.5})), "element 2 is"},
        {with(1, embedded::doubles(1, 2, {5, 4})), "add up to 9, not to the 10 samples"},
        {inputs(embedded::doubleColumn(gappy), embedded::doubles(1, 2, {5, 5}), empty(), empty(), setting(5, 1)),
         "trace 2: "},
    };
    for (const Counted& c : counted) {
        const embedded::Outcome outcome = callModule(report, modules["stepfit"], 1, c.arguments);
        // Only the part with the number is searched for, so the rest of the wording may change
        // without breaking this case.
        report.expect(outcome.message.find(c.part) != std::string::npos,
                      "the message \"" + outcome.message + "\" lacks \"" + c.part + "\"");
    }
}

// The cases run in this order, and each text is printed as the name of its case.
const Case CASES[] = {
    {"collection, every default, equals the engine's", unweighted},
    {"collection, weights, windows and settings, equals the engine's", weighted},
    {"collection as a cell array, equals the engine's", cellArray},
    {"outputs as asked for, each the full call's", outputsAsAskedFor},
    {"errors: identifiers", errors},
};

}  // namespace

// The span refers to the array above, which has static storage, so it stays valid after the
// return.
std::span<const Case> stepfitCases()
{
    return CASES;
}
