// Fuzzes the stepfit gateway in the embedded host. Every call must end in
// the error its arguments call for (stepfit:missingSample naming the first
// trace with a NaN or infinite sample, when missing samples are errors), or
// return exactly max(1, nlhs) double tables equal, bit for bit, to what the
// engine's analyseTraces gives for the same traces and settings, laid out as
// the help file describes them; and tables that hang together: each trace's
// segments tile it, its steps start its segments, within maxSteps and
// minSegment. Input 1 may be a cell array of traces: the levels then come
// back as a cell array of its shape, each trace's shaped as the trace.
//
// The engine does much more work per sample than the other modules, so a
// call that would reach the analysis with a trace longer than
// MAX_TRACE_SAMPLES is not run (and not kept in the corpus): the fuzzer
// spends its time on many short traces. Calls that must fail before the
// analysis run whatever their size.
#include "call_checks.h"
#include "step_engine.h"

#include <cmath>
#include <cstdio>

namespace {

using embedded::ElementClass;
using fuzz::Call;
using fuzz::ExpectedError;
using fuzz::Kind;
using fuzz::Named;

const char* const MODULE = "stepfit";
constexpr Kind EXPECTED[] = {Kind::Double, Kind::Double, Kind::Double, Kind::Double, Kind::Double};
constexpr int OUTPUTS = 6;
constexpr std::size_t MAX_TRACE_SAMPLES = 400;
constexpr double LARGEST = 2147483647.0;

bool whole(double v, double low, double high)
{
    return v >= low && v <= high && std::floor(v) == v;
}

ExpectedError error(const char* mnemonic, std::string message)
{
    return {std::string(MODULE) + ":" + mnemonic, std::move(message), true};
}

// The settings row as the help file reads it: up to 7 values, NaN for the
// default; absent values are NaN.
struct SettingsRow {
    double value[7];
    double operator[](int k) const { return value[k]; }
    bool given(int k) const { return !std::isnan(value[k]); }
};

SettingsRow settingsRow(const embedded::Array& array)
{
    const std::vector<double> values = array.values<double>();
    SettingsRow row;
    for (std::size_t k = 0; k < 7; ++k)
        row.value[k] = k < values.size() ? values[k] : NAN;
    return row;
}

enum { PENALTY, NOISE, MAX_STEPS, MIN_SEGMENT, OUTLIERS, MISSING, THREADS };

// The error of the settings (input 5) on their own: their count, then the
// settings that must be whole numbers or flags, in the order maxSteps,
// minSegment, outliers, threads, missing. The penalty and the noise, and a
// window of 1 with weights, are judged after all of these.
std::optional<ExpectedError> settingsError(const embedded::Array& array)
{
    if (array.elements() > 7)
        return error("settings", "settings (input 5) has " + std::to_string(array.elements()) +
                                     " values; at most 7.");
    const SettingsRow s = settingsRow(array);
    if (s.given(MAX_STEPS) && s[MAX_STEPS] != INFINITY && !whole(s[MAX_STEPS], 0, LARGEST))
        return error("maxSteps", "the largest number of steps must be a whole number from 0 (or no bound).");
    if (s.given(MIN_SEGMENT) && !whole(s[MIN_SEGMENT], 1, LARGEST))
        return error("minSegment", "the shortest segment must be a whole number of samples from 1.");
    if (s.given(OUTLIERS) && s[OUTLIERS] != 0 && s[OUTLIERS] != 1)
        return error("outliers", "outliers must be 0 (ignore them) or 1 (make them segments).");
    if (s.given(THREADS) && !whole(s[THREADS], 0, 1024))
        return error("threads", "the number of threads must be a whole number from 0 to 1024 (0: every core).");
    if (s.given(MISSING) && s[MISSING] != 0 && s[MISSING] != 1)
        return error("missing", "missing samples must be 0 (leave them out) or 1 (an error).");
    return std::nullopt;
}

const char* const WINDOWS_TEXT = "every window must be a whole number from 1 (from 2 with weights) to 2147483647.";

bool isCell(const embedded::Array& array)
{
    return array.elementClass() == ElementClass::Cell;
}

// Rows and the product of the other dimensions, as the gateway sees a trace.
std::pair<std::size_t, std::size_t> rowsAndColumns(const embedded::Array& array)
{
    std::size_t columns = 1;
    for (std::size_t d = 1; d < array.dims().size(); ++d)
        columns *= array.dims()[d];
    return {array.dims()[0], columns};
}

// The first bad trace of a cell array as input 1: each element unset, or a
// real double vector (or empty) of at most 2147483647 elements.
std::optional<ExpectedError> traceCellError(const embedded::Array& cell)
{
    for (std::size_t t = 0; t < cell.elements(); ++t) {
        const embedded::Array& trace = cell.cell(t);
        if (!trace)
            continue;
        const std::string name = "trace " + std::to_string(t + 1) + " of signal (input 1)";
        if (trace.elementClass() != ElementClass::Double || trace.isComplex() || trace.isSparse())
            return error("notDouble", name + " must be a real, non-sparse double array.");
        if (fuzz::trueElements(trace) > 2147483647u)
            return error("tooLarge", name + " has more than 2147483647 elements.");
        const auto [rows, columns] = rowsAndColumns(trace);
        if (rows != 1 && columns != 1 && trace.elements() != 0)
            return error("notVector", name + " must be a vector or empty.");
    }
    return std::nullopt;
}

// The error every call with these arguments must raise before any array
// exists, or nothing.
std::optional<ExpectedError> argumentError(const Call& call)
{
    const auto& in = call.inputs;
    if (in.size() != 5)
        return fuzz::wrongInputCount(MODULE, "5 inputs required.");
    if (call.nlhs > OUTPUTS)
        return fuzz::tooManyOutputs(MODULE);
    const bool cells = isCell(in[0]);
    if (auto e = cells ? traceCellError(in[0]) : fuzz::signalError({MODULE, in[0], "signal", 1}))
        return e;
    const std::size_t count = cells ? 0 : in[0].elements();

    if (auto e = fuzz::doubleError({MODULE, in[1], "lengths", 2}))
        return e;
    if (cells && in[1].elements() > 0)
        return error("lengths", "lengths (input 2) must be empty when signal (input 1) is a cell array.");
    const std::vector<double> lengths = in[1].values<double>();
    double total = 0;
    for (std::size_t t = 0; t < lengths.size(); ++t) {
        if (!whole(lengths[t], 0, LARGEST))
            return error("lengths", "lengths (input 2) element " + std::to_string(t + 1) +
                                        " is not a whole number from 0.");
        total += lengths[t];
    }
    if (!lengths.empty() && total != static_cast<double>(count))
        return error("lengths", "lengths (input 2) add up to " + std::to_string(static_cast<long long>(total)) +
                                    ", not to the " + std::to_string(count) + " samples of signal (input 1).");

    if (auto e = fuzz::doubleError({MODULE, in[2], "weights", 3}))
        return e;
    if (cells && in[2].elements() > 0)
        return error("weights", "weights (input 3) must be empty when signal (input 1) is a cell array.");
    const std::vector<double> weights = in[2].values<double>();
    if (!weights.empty() && weights.size() != count)
        return error("weights", "weights (input 3) must be empty or have one element per sample.");
    for (const double w : weights) {
        if (!(w >= 0) || !std::isfinite(w))
            return error("weights", "every weight must be finite and not negative.");
    }

    if (auto e = fuzz::doubleError({MODULE, in[3], "windows", 4}))
        return e;
    const std::vector<double> windows = in[3].values<double>();
    for (const double w : windows) {
        if (!whole(w, 1, LARGEST))
            return error("windows", WINDOWS_TEXT);
    }

    if (auto e = fuzz::doubleError({MODULE, in[4], "settings", 5}))
        return e;
    if (auto e = settingsError(in[4]))
        return e;
    if (!weights.empty()) {
        for (const double w : windows) {
            if (w < 2)
                return error("windows", WINDOWS_TEXT);
        }
    }
    const SettingsRow s = settingsRow(in[4]);
    if (s.given(PENALTY) && (!(s[PENALTY] >= 0) || !std::isfinite(s[PENALTY])))
        return error("penalty", "the penalty must be a finite number, 0 (the default) or more.");
    if (s.given(NOISE) && (!(s[NOISE] >= 0) || !std::isfinite(s[NOISE])))
        return error("noise", "the noise must be a finite number, 0 (estimate it) or more.");
    return std::nullopt;
}

// The traces of an accepted call: their lengths ([] is one trace of every
// sample; a cell array's elements, unset ones empty).
std::vector<std::size_t> traceLengths(const Call& call)
{
    if (isCell(call.inputs[0])) {
        std::vector<std::size_t> out;
        for (std::size_t t = 0; t < call.inputs[0].elements(); ++t)
            out.push_back(call.inputs[0].cell(t) ? call.inputs[0].cell(t).elements() : 0);
        return out;
    }
    const std::vector<double> lengths = call.inputs[1].values<double>();
    if (lengths.empty())
        return {call.inputs[0].elements()};
    std::vector<std::size_t> out;
    for (const double n : lengths)
        out.push_back(static_cast<std::size_t>(n));
    return out;
}

// The settings of an accepted call as the engine takes them.
StepSettings engineSettings(const SettingsRow& s, const std::vector<std::int32_t>& windows)
{
    StepSettings settings;
    settings.windows = windows.empty() ? nullptr : windows.data();
    settings.windowCount = static_cast<std::int32_t>(windows.size());
    if (s.given(PENALTY))
        settings.penalty = s[PENALTY];
    if (s.given(NOISE))
        settings.noise = s[NOISE];
    if (s.given(MAX_STEPS) && s[MAX_STEPS] != INFINITY)
        settings.maxSteps = static_cast<std::int64_t>(s[MAX_STEPS]);
    if (s.given(MIN_SEGMENT))
        settings.minSegment = static_cast<std::int32_t>(s[MIN_SEGMENT]);
    if (s.given(OUTLIERS))
        settings.outliers = static_cast<int>(s[OUTLIERS]);
    if (s.given(MISSING))
        settings.missing = static_cast<int>(s[MISSING]);
    return settings;
}

// A table built row by row, handed out column by column as the host holds it.
struct Table {
    std::size_t width;
    std::vector<double> rows;

    void add(std::initializer_list<double> row) { rows.insert(rows.end(), row); }
    std::size_t height() const { return rows.size() / width; }
    std::vector<double> columnMajor() const
    {
        std::vector<double> out(rows.size());
        for (std::size_t r = 0; r < height(); ++r)
            for (std::size_t c = 0; c < width; ++c)
                out[c * height() + r] = rows[r * width + c];
        return out;
    }
};

// What the results promise whatever the data, per trace.
void checkTrace(const Call& call, const embedded::Outcome& outcome, const TraceReport& r, std::size_t length,
                const StepSettings& settings, std::size_t t)
{
    const std::string trace = "trace " + std::to_string(t + 1) + ": ";
    if (length == 0) {
        if (!r.segments.empty() || !r.steps.empty())
            fuzz::finding(call, outcome, trace + "an empty trace has segments or steps");
        return;
    }
    if (r.segments.size() != r.steps.size() + 1)
        fuzz::finding(call, outcome, trace + "not one segment more than steps");
    if (settings.maxSteps >= 0 && r.steps.size() > static_cast<std::size_t>(settings.maxSteps))
        fuzz::finding(call, outcome, trace + "more steps than maxSteps");
    std::int64_t next = 0;
    for (std::size_t k = 0; k < r.segments.size(); ++k) {
        const Segment& g = r.segments[k];
        if (g.first != next || g.last < g.first)
            fuzz::finding(call, outcome, trace + "the segments do not tile the trace");
        if (r.segments.size() > 1 && g.last - g.first + 1 < settings.minSegment)
            fuzz::finding(call, outcome, trace + "a segment shorter than minSegment");
        if (k > 0 && r.steps[k - 1].position != g.first)
            fuzz::finding(call, outcome, trace + "a step that does not start a segment");
        next = static_cast<std::int64_t>(g.last) + 1;
    }
    if (next != static_cast<std::int64_t>(length))
        fuzz::finding(call, outcome, trace + "the segments do not end with the trace");
}

// Every sample of an accepted call, the traces one after another.
std::vector<double> allSamples(const Call& call)
{
    const embedded::Array& signal = call.inputs[0];
    if (!isCell(signal))
        return signal.values<double>();
    std::vector<double> out;
    for (std::size_t t = 0; t < signal.elements(); ++t) {
        if (signal.cell(t)) {
            const std::vector<double> trace = signal.cell(t).values<double>();
            out.insert(out.end(), trace.begin(), trace.end());
        }
    }
    return out;
}

// The levels of a cell array: a cell of its shape, each element a double
// array of its trace's rows and columns (0 by 0 for an unset one), holding
// that trace's run of `levels`.
void checkLevelCells(const Call& call, const embedded::Outcome& outcome, const std::vector<double>& levels)
{
    const embedded::Array& traces = call.inputs[0];
    if (outcome.outputs.size() < 2 || !outcome.outputs[1] || !isCell(outcome.outputs[1]) ||
        outcome.outputs[1].dims() != traces.dims())
        fuzz::finding(call, outcome, "the levels are no cell array of the shape of signal");
    std::size_t offset = 0;
    for (std::size_t t = 0; t < traces.elements(); ++t) {
        const embedded::Array& trace = traces.cell(t);
        const auto [rows, columns] = trace ? rowsAndColumns(trace) : std::pair<std::size_t, std::size_t>{0, 0};
        const std::string what = "the levels of trace " + std::to_string(t + 1);
        const embedded::Array& fitted = outcome.outputs[1].cell(t);
        if (!fitted || fitted.elementClass() != ElementClass::Double || fitted.isComplex() ||
            fitted.dims() != std::vector<std::size_t>{rows, columns})
            fuzz::finding(call, outcome, what + " are not a real double array of the trace's shape");
        const std::size_t n = rows * columns;
        const std::vector<double> expected(levels.begin() + static_cast<std::ptrdiff_t>(offset),
                                           levels.begin() + static_cast<std::ptrdiff_t>(offset + n));
        fuzz::requireElements(call, outcome, fitted, expected, what.c_str());
        offset += n;
    }
}

void checkResults(const Call& call, const embedded::Outcome& outcome, const std::vector<std::size_t>& lengths)
{
    const std::vector<double> signal = allSamples(call);
    const std::vector<double> weights = call.inputs[2].values<double>();
    std::vector<std::int32_t> windows;
    for (const double w : call.inputs[3].values<double>())
        windows.push_back(static_cast<std::int32_t>(w));
    const StepSettings settings = engineSettings(settingsRow(call.inputs[4]), windows);

    // The engine on one thread (results do not depend on the threads the
    // call asked for), levels in zero-filled memory as the host's.
    std::vector<double> levels(signal.size(), 0.0);
    std::vector<TraceInput> traces;
    std::size_t offset = 0;
    for (const std::size_t n : lengths) {
        traces.push_back({signal.data() + offset, weights.empty() ? nullptr : weights.data() + offset,
                          static_cast<std::int32_t>(n), levels.data() + offset});
        offset += n;
    }
    std::vector<TraceReport> reports;
    std::size_t failed = 0;
    const EngineStatus status = analyseTraces(traces.data(), traces.size(), settings, 1, reports, failed);
    if (status != ENGINE_OK)
        fuzz::finding(call, outcome, std::string("the engine itself fails: ") + engineStatusName(status));

    Table steps{5, {}}, table{5, {}}, segments{6, {}}, outliers{2, {}}, used{2, {}};
    for (std::size_t t = 0; t < reports.size(); ++t) {
        const TraceReport& r = reports[t];
        checkTrace(call, outcome, r, lengths[t], settings, t);
        const double number = static_cast<double>(t + 1);
        for (const Step& s : r.steps)
            steps.add({number, s.position + 1.0, s.size, s.significance, static_cast<double>(s.window)});
        table.add({r.noise, r.correlation, r.penalty, static_cast<double>(r.steps.size()),
                   static_cast<double>(r.outliers.size())});
        for (const Segment& g : r.segments)
            segments.add({number, g.first + 1.0, g.last + 1.0, static_cast<double>(g.samples), g.level, g.error});
        for (const std::int32_t p : r.outliers)
            outliers.add({number, p + 1.0});
        for (const std::int32_t w : r.windows)
            used.add({number, static_cast<double>(w)});
    }

    const std::size_t slots = static_cast<std::size_t>(std::max(1, call.nlhs));
    const auto expectTable = [&](std::size_t slot, const Table& expected, const char* what) {
        if (slot >= slots)
            return;
        const embedded::Array& result =
            fuzz::requireResult(call, outcome, slot, ElementClass::Double, {expected.height(), expected.width});
        fuzz::requireElements(call, outcome, result, expected.columnMajor(), what);
    };
    expectTable(0, steps, "the steps");
    if (slots > 1 && isCell(call.inputs[0]))
        checkLevelCells(call, outcome, levels);
    else if (slots > 1)
        fuzz::requireElements(call, outcome,
                              fuzz::requireResult(call, outcome, 1, ElementClass::Double, {signal.size(), 1}),
                              levels, "the levels");
    expectTable(2, table, "the traces");
    expectTable(3, segments, "the segments");
    expectTable(4, outliers, "the outliers");
    expectTable(5, used, "the windows");
}

// With missing samples as errors, the first trace holding a NaN or
// infinite sample (1-based), else 0.
std::size_t firstTraceMissing(const Call& call, const std::vector<std::size_t>& lengths)
{
    if (settingsRow(call.inputs[4])[MISSING] != 1)
        return 0;
    const std::vector<double> signal = allSamples(call);
    std::size_t offset = 0;
    for (std::size_t t = 0; t < lengths.size(); ++t) {
        for (std::size_t j = offset; j < offset + lengths[t]; ++j) {
            if (!std::isfinite(signal[j]))
                return t + 1;
        }
        offset += lengths[t];
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Call call = fuzz::decodeCall({data, size}, EXPECTED);
    const std::optional<ExpectedError> argument = argumentError(call);
    std::vector<std::size_t> lengths;
    if (!argument) {
        lengths = traceLengths(call);
        for (const std::size_t n : lengths) {
            if (n > MAX_TRACE_SAMPLES)
                return -1;
        }
    }
    const embedded::Outcome outcome = fuzz::runChecked(mexFunction, call);
    if (argument) {
        fuzz::requireError(call, outcome, *argument);
    } else if (const std::size_t trace = firstTraceMissing(call, lengths)) {
        fuzz::requireError(call, outcome,
                           error("missingSample",
                                 "trace " + std::to_string(trace) + ": the signal has a NaN or infinite sample."),
                           false);
    } else {
        checkResults(call, outcome, lengths);
    }
    return 0;
}
