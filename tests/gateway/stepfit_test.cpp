// The stepfit gateway in the embedded host: its tables equal the engine's
// own results for one trace and for a collection, its outputs exist exactly
// as asked for, and every bad argument fails with its identifier and text.
#include "gateway_test_support.h"
#include "step_engine.h"

#include <cmath>
#include <random>

using embedded::Array;
using embedded::ElementClass;
using embedded::Outcome;
using gateway_test::cleanSuccess;
using gateway_test::filledArray;
using gateway_test::inputs;

namespace {

// Noisy levels 0, 5, 2 over 40 samples each, then flat to the end.
std::vector<double> staircase(std::size_t count, unsigned seed)
{
    // The standard fixes the numbers of the generator but not the method of normal_distribution,
    // so one seed may give other samples with another standard library. For that reason the tests
    // compare with the engine's own results or count clear steps, and do not hold sample values as
    // constants.
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::vector<double> x(count);
    for (std::size_t j = 0; j < count; ++j) {
        // The steps lie at positions 40 and 80, of sizes +5 and -3, which is 10 and 6 times the
        // noise of 0.5. With 150 samples the segments have 40, 40 and 70 samples; with 97 the last
        // one has 17.
        const double level = j < 40 ? 0.0 : j < 80 ? 5.0 : 2.0;
        x[j] = level + 0.5 * normal(random);
    }
    return x;
}

// Stands for an optional argument that is not given: lengths, windows, weights or settings.
Array empty() { return Array(ElementClass::Double, {0, 0}); }
Array row(std::vector<double> values) { return embedded::doubles(1, values.size(), values); }

// The engine's reports for the traces of `signal`, one after another.
std::vector<TraceReport> engineReports(const std::vector<double>& signal, const std::vector<std::int32_t>& lengths,
                                       std::vector<double>& levels)
{
    // Sized once before any pointer into it is taken. Each TraceInput points into `signal` and
    // `levels`, so neither vector may grow until the engine has finished.
    levels.assign(signal.size(), 0.0);
    std::vector<TraceInput> traces;
    std::size_t offset = 0;
    for (const std::int32_t n : lengths) {
        // A trace of length 0 leaves the offset where it is, so its pointers equal those of the
        // next trace and only its count tells them apart.
        traces.push_back({signal.data() + offset, nullptr, n, levels.data() + offset});
        offset += static_cast<std::size_t>(n);
    }
    std::vector<TraceReport> reports;
    std::size_t failed = 0;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_EQ(analyseTraces(traces.data(), traces.size(), {}, 1, reports, failed), ENGINE_OK);
    return reports;
}

TEST(StepfitGateway, TablesAreTheEngineResults)
{
    // Two traces of different seeds lie end to end with an empty one between them. The last must
    // be reported as trace 3, so a gateway that skipped the empty trace would number its rows
    // wrongly.
    std::vector<double> signal = staircase(150, 1);
    const std::vector<double> second = staircase(97, 2);
    signal.insert(signal.end(), second.begin(), second.end());
    std::vector<double> levels;
    const std::vector<TraceReport> reports = engineReports(signal, {150, 0, 97}, levels);

    const Outcome outcome = embedded::call(mexFunction, 6,
        {embedded::doubleColumn(signal), row({150, 0, 97}), empty(), empty(), empty()});
    ASSERT_TRUE(cleanSuccess(outcome));
    ASSERT_EQ(outcome.outputs.size(), 6u);
    // Equality to the last bit holds only if the gateway gives the engine the same samples, the
    // same division into traces and settings that amount to the defaults.
    EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[1].values<double>(), levels));

    // The expected tables are built by hand from the reports, one row after another, in the column
    // order the gateway promises.
    std::vector<double> steps, traces, segments, windows;
    // The engine counts traces, positions and segment ends from zero and the tables count from 1,
    // hence each + 1.0. Sizes, sample counts and windows are not shifted. The explicit double(...)
    // is needed because a braced list of doubles refuses integers that would narrow.
    for (std::size_t t = 0; t < reports.size(); ++t) {
        const TraceReport& r = reports[t];
        for (const Step& s : r.steps)
            steps.insert(steps.end(), {t + 1.0, s.position + 1.0, s.size, s.significance, double(s.window)});
        // One row for each trace, the empty one included. The row number is the trace number, so
        // this table has no column for it.
        traces.insert(traces.end(), {r.noise, r.correlation, r.penalty, double(r.steps.size()),
                                     double(r.outliers.size())});
        for (const Segment& g : r.segments)
            segments.insert(segments.end(), {t + 1.0, g.first + 1.0, g.last + 1.0, double(g.samples), g.level,
                                             g.error});
        for (const std::int32_t w : r.windows) windows.insert(windows.end(), {t + 1.0, double(w)});
    }
    // Row-major above, column-major in the host.
    const auto columns = [](const std::vector<double>& rows, std::size_t width) {
        // With n rows, the value in row r and column c moves from r * width + c to c * n + r. In a
        // table of 4 rows and 5 columns, row 1, column 2 goes from index 7 to index 9.
        std::vector<double> out(rows.size());
        const std::size_t n = rows.size() / width;
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < width; ++c) out[c * n + r] = rows[r * width + c];
        return out;
    };
    // Makes sure that the comparisons below have something to compare: two empty tables would be
    // equal as well.
    EXPECT_EQ(reports[0].steps.size(), 2u);
    EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[0].values<double>(), columns(steps, 5)));
    EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[2].values<double>(), columns(traces, 5)));
    EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[3].values<double>(), columns(segments, 6)));
    EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[5].values<double>(), columns(windows, 2)));
    // A table without rows keeps its two columns, so a caller can still index them.
    EXPECT_EQ(outcome.outputs[4].dims(), (std::vector<std::size_t>{0, 2}));
}

TEST(StepfitGateway, CreatesExactlyTheOutputsAskedFor)
{
    const std::vector<double> signal = staircase(150, 3);
    // Counts 0 and 1 both give one output. Between 1 and 2 the levels become an output, which
    // moves their memory from a buffer to an array.
    for (const int nlhs : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(nlhs);
        // NaN leaves a setting at its default, so this row sets only the seventh value, the number
        // of threads, to 2.
        const Outcome outcome = embedded::call(mexFunction, nlhs,
            {embedded::doubleColumn(signal), empty(), empty(), empty(), row({NAN, NAN, NAN, NAN, NAN, NAN, 2})});
        ASSERT_TRUE(cleanSuccess(outcome));
        EXPECT_EQ(outcome.outputs.size(), static_cast<std::size_t>(nlhs < 1 ? 1 : nlhs));
        // One row for each of the two steps, by the five columns of the step table.
        EXPECT_EQ(outcome.outputs[0].dims(), (std::vector<std::size_t>{2, 5}));
        // Without the levels asked for, a block of the host's holds them.
        EXPECT_EQ(outcome.blocksAllocated, nlhs < 2 ? 1 : 0);
    }
}

TEST(StepfitGateway, SettingsReachTheEngine)
{
    const std::vector<double> signal = staircase(150, 4);
    // Returns the number of rows of the step table, which is the number of steps found. Each check
    // below changes one setting and reads its effect from that count alone.
    const auto stepsWith = [&](Array settings) {
        const Outcome outcome = embedded::call(mexFunction, 1,
            {embedded::doubleColumn(signal), empty(), empty(), empty(), std::move(settings)});
        EXPECT_TRUE(cleanSuccess(outcome));
        return outcome.outputs[0].dims()[0];
    };
    // The baseline: with defaults both steps are found, so any smaller count below comes from the
    // setting.
    EXPECT_EQ(stepsWith(empty()), 2u);
    EXPECT_EQ(stepsWith(row({NAN, NAN, 1})), 1u);       // maxSteps
    // Infinity means no bound for this setting, although the penalty and the noise refuse it.
    EXPECT_EQ(stepsWith(row({NAN, NAN, INFINITY})), 2u);
    EXPECT_EQ(stepsWith(row({1e9})), 0u);               // penalty
    // A cut at 40 would leave a segment of 40 samples, below 60, while a cut at 80 leaves 80 and
    // 70. With a minimum of 100, two segments would need 200 samples and there are 150.
    EXPECT_EQ(stepsWith(row({NAN, NAN, NAN, 60})), 1u);   // minSegment: only the step at 80 leaves two such segments
    EXPECT_EQ(stepsWith(row({NAN, NAN, NAN, 100})), 0u);  // none leaves two
}

constexpr const char* NARGIN = "5 inputs required.";
constexpr const char* NARGOUT = "Too many output arguments";

// The cases below rely on these 150 samples: lengths 100 and 49 must fall one short, and 150
// weights must fit exactly.
Array signal() { return embedded::doubleColumn(staircase(150, 5)); }

TEST(StepfitGateway, RefusesEveryArgumentOutsideItsDomain)
{
    // Starts from five valid inputs and replaces one. The slot counts from zero and the messages
    // count from 1, so slot 3 is input 4.
    const auto with = [](int slot, Array value) {
        std::vector<Array> in = inputs(signal(), empty(), empty(), empty(), empty());
        in[static_cast<std::size_t>(slot)] = std::move(value);
        return in;
    };
    // Fills the settings before the one under test with NaN, so that they stay at their defaults
    // and cannot fail first: setting(2, 2.5) gives {NaN, NaN, 2.5}.
    const auto setting = [](std::size_t k, double v) {
        std::vector<double> s(k + 1, NAN);
        s[k] = v;
        return row(s);
    };
    // Values are chosen to break one rule while keeping its neighbours. Lengths 100.5 and 49.5 add
    // up to 150, so only the check for whole numbers can refuse them, and lengths 100 and 49 are
    // whole but add up to 149. Eight NaN settings are refused for their number, although NaN
    // itself is accepted as a value. For the threads both -1 and 1025 are tried, one step outside
    // each end of 0 to 1024.
    gateway_test::expectErrors(mexFunction, {
        {"four inputs", 1, [] { return inputs(signal(), empty(), empty(), empty()); }, "stepfit:nargin", NARGIN},
        {"seven outputs", 7, [] { return inputs(signal(), empty(), empty(), empty(), empty()); },
         "stepfit:nargout", NARGOUT},
        {"single signal", 1, [=] { return with(0, filledArray<float>(ElementClass::Single, {6, 1}, 1.0f)); },
         "stepfit:notDouble", "signal (input 1) must be a real, non-sparse double array."},
        {"2^31 samples", 1, [=] { return with(0, Array::withoutData(ElementClass::Double, {46341, 46341})); },
         "stepfit:tooLarge", "signal (input 1) has more than 2147483647 elements."},
        {"int32 lengths", 1, [=] { return with(1, embedded::int32Scalar(150)); },
         "stepfit:notDouble", "lengths (input 2) must be a real, non-sparse double array."},
        {"fractional length", 1, [=] { return with(1, row({100.5, 49.5})); },
         "stepfit:lengths", "lengths (input 2) element 1 is not a whole number from 0."},
        {"lengths short of the signal", 1, [=] { return with(1, row({100, 49})); },
         "stepfit:lengths", "lengths (input 2) add up to 149, not to the 150 samples of signal (input 1)."},
        {"weights of another size", 1, [=] { return with(2, row({1, 2})); },
         "stepfit:weights", "weights (input 3) must be empty or have one element per sample."},
        {"a negative weight", 1, [=] {
             // The number of weights is right, so the size check passes and the single negative
             // value has to be found among valid ones.
             std::vector<double> w(150, 1.0);
             w[7] = -1.0;
             return with(2, embedded::doubleColumn(w));
         }, "stepfit:weights", "every weight must be finite and not negative."},
        {"window 0", 1, [=] { return with(3, row({4, 0})); }, "stepfit:windows",
         "every window must be a whole number from 1 (from 2 with weights) to 2147483647."},
        {"window 1 with weights", 1, [=] {
             // A window of 1 is valid without weights; with them the smallest is 2. The case
             // therefore has to change two inputs, and the weights it adds are themselves valid.
             std::vector<Array> in = with(3, row({1}));
             in[2] = embedded::doubleColumn(std::vector<double>(150, 1.0));
             return in;
         }, "stepfit:windows", "every window must be a whole number from 1 (from 2 with weights) to 2147483647."},
        {"eight settings", 1, [=] { return with(4, row({NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN})); },
         "stepfit:settings", "settings (input 5) has 8 values; at most 7."},
        {"negative penalty", 1, [=] { return with(4, setting(0, -1)); }, "stepfit:penalty",
         "the penalty must be a finite number, 0 (the default) or more."},
        {"infinite noise", 1, [=] { return with(4, setting(1, INFINITY)); }, "stepfit:noise",
         "the noise must be a finite number, 0 (estimate it) or more."},
        {"fractional maxSteps", 1, [=] { return with(4, setting(2, 2.5)); }, "stepfit:maxSteps",
         "the largest number of steps must be a whole number from 0 (or no bound)."},
        {"minSegment 0", 1, [=] { return with(4, setting(3, 0)); }, "stepfit:minSegment",
         "the shortest segment must be a whole number of samples from 1."},
        {"outliers 2", 1, [=] { return with(4, setting(4, 2)); }, "stepfit:outliers",
         "outliers must be 0 (ignore them) or 1 (make them segments)."},
        {"missing 0.5", 1, [=] { return with(4, setting(5, 0.5)); }, "stepfit:missing",
         "missing samples must be 0 (leave them out) or 1 (an error)."},
        {"threads -1", 1, [=] { return with(4, setting(6, -1)); }, "stepfit:threads",
         "the number of threads must be a whole number from 0 to 1024 (0: every core)."},
        {"threads 1025", 1, [=] { return with(4, setting(6, 1025)); }, "stepfit:threads",
         "the number of threads must be a whole number from 0 to 1024 (0: every core)."},
    });
}

TEST(StepfitGateway, AMissingSampleNamesItsTrace)
{
    std::vector<double> x = staircase(150, 6);
    // With lengths 100 and 50, position 120 lies in the second trace, and the message must name
    // that trace and not the position in the whole signal.
    x[120] = NAN;
    // A longjmp runs no destructors on its way out, so whatever the module still holds has to be
    // released before it reports the error. Running both modes shows whether that is done.
    for (const embedded::ErrorMode mode : {embedded::ErrorMode::Exception, embedded::ErrorMode::LongJump}) {
        // The sixth setting, 1, turns a missing sample into an error; 0 would leave it out.
        // expectErrors does not suit this case, because it demands that no array or buffer was
        // made, and this error depends on the samples and may come after the outputs exist.
        const Outcome outcome = embedded::call(mexFunction, 2,
            {embedded::doubleColumn(x), row({100, 50}), empty(), empty(), row({NAN, NAN, NAN, NAN, NAN, 1})},
            mode);
        EXPECT_TRUE(gateway_test::raised(outcome, "stepfit:missingSample",
                                         "trace 2: the signal has a NaN or infinite sample."));
        EXPECT_TRUE(outcome.faults.empty());
        EXPECT_EQ(outcome.strayArrays, 0);
    }
}

// A cell array {column of 150; row of 97; 0-by-1; unset} against the same
// traces laid end to end.
Array traceCell(const std::vector<double>& first, const std::vector<double>& second)
{
    // Elements are given in column-major order, which is also the order of the trace numbers: the
    // column is trace 1, the row trace 2, the 0-by-1 array trace 3 and the unset cell trace 4.
    // This matches the lengths {150, 97, 0, 0} used for the joined signal.
    return embedded::cellArray(2, 2, inputs(embedded::doubleColumn(first), row(second),
                                            Array(ElementClass::Double, {0, 1}), Array()));
}

TEST(StepfitGateway, ACellArrayGivesTheResultsOfItsTracesLaidEndToEnd)
{
    const std::vector<double> first = staircase(150, 7), second = staircase(97, 8);
    std::vector<double> signal = first;
    signal.insert(signal.end(), second.begin(), second.end());
    // The reference run: the same samples in one column, divided by lengths. The two zeros stand
    // for the empty and the unset cell, so that both runs have four traces and their tables have
    // equally many rows.
    const Outcome joined = embedded::call(mexFunction, 6,
        {embedded::doubleColumn(signal), row({150, 97, 0, 0}), empty(), empty(), empty()});
    ASSERT_TRUE(cleanSuccess(joined));
    const std::vector<double> levels = joined.outputs[1].values<double>();
    // The results must be the same to the last bit with one thread and with three, so neither the
    // order in which traces finish nor their division among threads may show.
    for (const double threads : {1.0, 3.0}) {
        SCOPED_TRACE(threads);
        // The lengths stay empty, since the cells themselves carry them; giving both is an error.
        const Outcome outcome = embedded::call(mexFunction, 6,
            {traceCell(first, second), empty(), empty(), empty(), row({NAN, NAN, NAN, NAN, NAN, NAN, threads})});
        ASSERT_TRUE(cleanSuccess(outcome));
        // Slot 1 is left out because the levels come back as a cell array here and as one array in
        // the joined run. It is compared separately below.
        for (const std::size_t slot : {0, 2, 3, 4, 5}) {
            EXPECT_EQ(outcome.outputs[slot].dims(), joined.outputs[slot].dims());
            EXPECT_TRUE(gateway_test::sameBits(outcome.outputs[slot].values<double>(),
                                               joined.outputs[slot].values<double>()));
        }
        const Array& cells = outcome.outputs[1];
        // These two checks stop the test before cell(0) to cell(3) are read from something that is
        // not a 2-by-2 cell array.
        ASSERT_EQ(cells.elementClass(), ElementClass::Cell);
        ASSERT_EQ(cells.dims(), (std::vector<std::size_t>{2, 2}));
        // Each cell of levels takes the shape of its trace, a row staying a row and 0-by-1 staying
        // 0-by-1. The unset cell has no shape to follow and gives 0-by-0.
        EXPECT_EQ(cells.cell(0).dims(), (std::vector<std::size_t>{150, 1}));
        EXPECT_EQ(cells.cell(1).dims(), (std::vector<std::size_t>{1, 97}));
        EXPECT_EQ(cells.cell(2).dims(), (std::vector<std::size_t>{0, 1}));
        EXPECT_EQ(cells.cell(3).dims(), (std::vector<std::size_t>{0, 0}));
        // The 150 and 97 fitted values, laid end to end, must equal the 247 levels of the joined
        // run. The other two cells are empty and add nothing.
        std::vector<double> fitted = cells.cell(0).values<double>();
        const std::vector<double> more = cells.cell(1).values<double>();
        fitted.insert(fitted.end(), more.begin(), more.end());
        EXPECT_TRUE(gateway_test::sameBits(fitted, levels));
    }
    // Without the levels asked for, one block of the host's holds them.
    const Outcome one = embedded::call(mexFunction, 1, {traceCell(first, second), empty(), empty(), empty(), empty()});
    ASSERT_TRUE(cleanSuccess(one));
    // One buffer serves all the traces together, not one for each, and the one array is the step
    // table.
    EXPECT_EQ(one.blocksAllocated, 1);
    EXPECT_EQ(one.arraysCreated, 1);
}

TEST(StepfitGateway, RefusesEveryBadTraceOfACellArray)
{
    // The bad trace comes third, after a good one and an unset cell. The texts say "trace 3", so
    // unset cells must be counted too.
    const auto cellWith = [](Array bad) {
        return inputs(embedded::cellArray(1, 3, inputs(embedded::doubleColumn({1, 2, 3}), Array(), std::move(bad))),
                      empty(), empty(), empty(), empty());
    };
    const char* const NOT_DOUBLE = "trace 3 of signal (input 1) must be a real, non-sparse double array.";
    // The oversized trace is 2147483648-by-1, one element over the limit. It has to be a column: a
    // square array of that size would also break the rule that a trace is a vector.
    gateway_test::expectErrors(mexFunction, {
        {"single trace", 1, [=] { return cellWith(filledArray<float>(ElementClass::Single, {4, 1}, 1.0f)); },
         "stepfit:notDouble", NOT_DOUBLE},
        {"logical trace", 1, [=] { return cellWith(filledArray<std::uint8_t>(ElementClass::Logical, {1, 4}, 1)); },
         "stepfit:notDouble", NOT_DOUBLE},
        {"complex trace", 1, [=] { return cellWith(filledArray<double>(ElementClass::Double, {4, 1}, 1.0, true)); },
         "stepfit:notDouble", NOT_DOUBLE},
        {"sparse trace", 1, [=] { return cellWith(filledArray<double>(ElementClass::Double, {4, 1}, 1.0, false, true)); },
         "stepfit:notDouble", NOT_DOUBLE},
        {"a cell in the cell", 1, [=] { return cellWith(embedded::cellArray(1, 1, inputs(embedded::doubleScalar(1)))); },
         "stepfit:notDouble", NOT_DOUBLE},
        {"matrix trace", 1, [=] { return cellWith(filledArray<double>(ElementClass::Double, {3, 2}, 1.0)); },
         "stepfit:notVector", "trace 3 of signal (input 1) must be a vector or empty."},
        {"2^31 samples in a trace", 1, [=] { return cellWith(Array::withoutData(ElementClass::Double, {1u << 31, 1})); },
         "stepfit:tooLarge", "trace 3 of signal (input 1) has more than 2147483647 elements."},
        {"lengths with a cell", 1, [=] {
             // Lengths 3, 0 and 1 are exactly those of the three cells. They are refused all the
             // same, because with a cell array this input must be empty whatever it says.
             std::vector<Array> in = cellWith(embedded::doubleScalar(1));
             in[1] = row({3, 0, 1});
             return in;
         }, "stepfit:lengths", "lengths (input 2) must be empty when signal (input 1) is a cell array."},
        {"weights with a cell", 1, [=] {
             std::vector<Array> in = cellWith(embedded::doubleScalar(1));
             // Four weights match the 3 + 0 + 1 samples, so it is their presence that is refused
             // and not their number.
             in[2] = row({1, 1, 1, 1});
             return in;
         }, "stepfit:weights", "weights (input 3) must be empty when signal (input 1) is a cell array."},
    });
}

TEST(StepfitGateway, AMissingSampleInACellNamesItsTraceAndKeepsNoArray)
{
    std::vector<double> second = staircase(97, 9);
    // Infinity counts as a missing sample just as NaN does, and both give the same text.
    second[50] = INFINITY;
    for (const embedded::ErrorMode mode : {embedded::ErrorMode::Exception, embedded::ErrorMode::LongJump}) {
        // All six outputs are asked for, so that as many arrays as possible, the cell array of
        // levels among them, can be in the making when the error comes.
        const Outcome outcome = embedded::call(mexFunction, 6,
            {traceCell(staircase(150, 10), second), empty(), empty(), empty(), row({NAN, NAN, NAN, NAN, NAN, 1})},
            mode);
        EXPECT_TRUE(gateway_test::raised(outcome, "stepfit:missingSample",
                                         "trace 2: the signal has a NaN or infinite sample."));
        // After the error the caller gets no output at all, not even those that might already have
        // been complete.
        EXPECT_TRUE(outcome.outputs.empty());
    }
}

}  // namespace
