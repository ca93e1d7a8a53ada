// stepfit: the whole step analysis of one trace or of a collection of
// traces, the engine under findsteps.
//
//   [steps, levels, traces, segments, outliers, windows] =
//       stepfit(signal, lengths, weights, windows, settings)
//
// signal holds the traces one after another (lengths: their lengths, [] for
// one trace), or is a cell array of traces (lengths []); weights is [] or
// one per sample (only [] with a cell array); windows [] for the default
// ladder; settings a row of SETTING_END values, NaN for a default. Results
// are double matrices, one row per step, trace, segment, outlier or window,
// positions 1-based; levels is a count-by-1 column, or for a cell array a
// cell array of its shape, each trace's levels shaped as the trace (an
// empty one's may be 0-by-0: a host may hand it over as no array). Every
// trace is analysed on its own: its results do not depend on the others.
//
// A cell array costs no copy of the samples on the way in (the engine reads
// every trace where the host holds it) nor of the levels on the way out:
// every trace's levels array is created here, on the calling thread, while
// the worker threads analyse the traces whose arrays exist, and the workers
// write into them (LevelCells); a host hands many small arrays back faster
// than one large one. No host call is made from a worker thread.
#include "mex.h"

#include "gateway_support.h"
#include "step_engine.h"
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

namespace {

const char* const MODULE = "stepfit";

enum { IN_SIGNAL, IN_LENGTHS, IN_WEIGHTS, IN_WINDOWS, IN_SETTINGS, IN_END };
enum { OUT_STEPS, OUT_LEVELS, OUT_TRACES, OUT_SEGMENTS, OUT_OUTLIERS, OUT_WINDOWS, OUT_END };
enum {
    SETTING_PENALTY,
    SETTING_NOISE,
    SETTING_MAX_STEPS,
    SETTING_MIN_SEGMENT,
    SETTING_OUTLIERS,
    SETTING_MISSING,
    SETTING_THREADS,
    SETTING_END
};
// Columns of the results.
enum { STEP_TRACE, STEP_POSITION, STEP_SIZE, STEP_SIGNIFICANCE, STEP_WINDOW, STEP_END };
enum { TRACE_NOISE, TRACE_CORRELATION, TRACE_PENALTY, TRACE_STEPS, TRACE_OUTLIERS, TRACE_END };
enum { SEGMENT_TRACE, SEGMENT_FIRST, SEGMENT_LAST, SEGMENT_SAMPLES, SEGMENT_LEVEL, SEGMENT_ERROR, SEGMENT_END };
enum { OUTLIER_TRACE, OUTLIER_POSITION, OUTLIER_END };
enum { WINDOW_TRACE, WINDOW_LENGTH, WINDOW_END };

constexpr double LARGEST_INT32 = 2147483647.0;

bool isWhole(double v, double low, double high)
{
    return v >= low && v <= high && std::floor(v) == v;
}

[[noreturn]] void raiseStatus(EngineStatus status)
{
    raiseError(MODULE, engineStatusName(status), "%s", engineStatusMessage(status));
}

// Settings from the row of input 5: NaN keeps a default.
StepSettings readSettings(const mxArray* array, int& threads)
{
    const Argument input{MODULE, array, "settings", IN_SETTINGS + 1};
    requireRealDouble(input);
    const std::size_t given = mxGetNumberOfElements(array);
    if (given > SETTING_END)
        raiseError(MODULE, "settings", "settings (input 5) has %zu values; at most %d.", given,
                   static_cast<int>(SETTING_END));
    double value[SETTING_END];
    const double* data = given > 0 ? mxGetPr(array) : nullptr;
    for (int k = 0; k < SETTING_END; ++k) {
        value[k] = static_cast<std::size_t>(k) < given ? data[k] : NAN;
    }
    StepSettings settings;
    auto set = [&](int k, auto apply) {
        if (!std::isnan(value[k]))
            apply(value[k]);
    };
    set(SETTING_PENALTY, [&](double v) { settings.penalty = v; });
    set(SETTING_NOISE, [&](double v) { settings.noise = v; });
    set(SETTING_MAX_STEPS, [&](double v) {
        if (v == INFINITY)
            settings.maxSteps = -1;
        else if (isWhole(v, 0.0, LARGEST_INT32))
            settings.maxSteps = static_cast<std::int64_t>(v);
        else
            raiseStatus(ENGINE_MAX_STEPS);
    });
    set(SETTING_MIN_SEGMENT, [&](double v) {
        if (!isWhole(v, 1.0, LARGEST_INT32))
            raiseStatus(ENGINE_MIN_SEGMENT);
        settings.minSegment = static_cast<std::int32_t>(v);
    });
    set(SETTING_OUTLIERS, [&](double v) {
        if (v != 0.0 && v != 1.0)
            raiseStatus(ENGINE_OUTLIERS);
        settings.outliers = static_cast<int>(v);
    });
    threads = 0;
    set(SETTING_THREADS, [&](double v) {
        if (!isWhole(v, 0.0, 1024.0))
            raiseStatus(ENGINE_THREADS);
        threads = static_cast<int>(v);
    });
    set(SETTING_MISSING, [&](double v) {
        if (v != 0.0 && v != 1.0)
            raiseStatus(ENGINE_MISSING_MODE);
        settings.missing = static_cast<int>(v);
    });
    return settings;
}

// A new double matrix every element of which the gateway or the engine
// writes: without a zero fill where the host can leave it out, so that the
// pages are first touched where they are written. This project's own mex.h
// (the Windows plug-ins, the embedded test host) has only the zero-filled
// creator.
mxArray* createMatrix(std::size_t rows, std::size_t columns)
{
#if defined(HOST_MEX_API_MEX_H)
    return mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
#else
    return mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
                                       mxDOUBLE_CLASS, mxREAL);
#endif
}

// Makes the arrays of the fitted levels, which the engine (the worker
// threads) writes in full. Octave copies every array made by mxCreate* into
// one of its own as the call returns, serially and into fresh pages: for
// 1000 traces of 10^4 samples a sixth of the call. An array Octave made
// itself comes back as it is, so there the levels are its builtin zeros
// (builtin: a zeros of the user's cannot stand in), which costs one zero
// fill instead of the copy. Such an array's data is its own storage, not
// shared with any other value (a fresh result), so the workers' writes are
// plain memory writes; what came back is checked (class, size, data) before
// anything writes into it. Other hosts take createMatrix. create() gives
// null when the host could not make the array, and raises no error itself.
class LevelArrays {
public:
    LevelArrays()
    {
#if defined(HAVE_OCTAVE)
        arguments_[0] = mxCreateString("zeros");
        arguments_[1] = mxCreateDoubleMatrix(1, 2, mxREAL);
#endif
    }
    LevelArrays(const LevelArrays&) = delete;
    LevelArrays& operator=(const LevelArrays&) = delete;
    ~LevelArrays()
    {
#if defined(HAVE_OCTAVE)
        mxDestroyArray(arguments_[0]);
        mxDestroyArray(arguments_[1]);
#endif
    }

    mxArray* create(std::size_t rows, std::size_t columns)
    {
#if defined(HAVE_OCTAVE)
        double* size = mxGetPr(arguments_[1]);
        size[0] = static_cast<double>(rows);
        size[1] = static_cast<double>(columns);
        mxArray* made = nullptr;
        mxArray* failure = mexCallMATLABWithTrap(1, &made, 2, arguments_, "builtin");
        if (failure != nullptr || made == nullptr)
            return nullptr;
        if (!mxIsDouble(made) || mxIsComplex(made) || mxIsSparse(made) || mxGetM(made) != rows ||
            mxGetN(made) != columns || (rows * columns > 0 && mxGetPr(made) == nullptr)) {
            mxDestroyArray(made);
            return createMatrix(rows, columns);
        }
        return made;
#else
        return createMatrix(rows, columns);
#endif
    }

private:
#if defined(HAVE_OCTAVE)
    mxArray* arguments_[2] = {nullptr, nullptr};
#endif
};

// Input 1 as a cell array: every element a real double vector or empty (an
// empty element may be null, as Octave hands it). Raises the error of the
// first bad trace; holds no memory that needs freeing.
void checkTraceCell(const mxArray* cell)
{
    const std::size_t count = mxGetNumberOfElements(cell);
    for (std::size_t t = 0; t < count; ++t) {
        const mxArray* trace = mxGetCell(cell, static_cast<mwIndex>(t));
        if (trace == nullptr)
            continue;
        char name[48];
        std::snprintf(name, sizeof name, "trace %zu of signal", t + 1);
        sampleCount(Argument{MODULE, trace, name, IN_SIGNAL + 1});
        if (mxGetM(trace) != 1 && mxGetN(trace) != 1 && mxGetNumberOfElements(trace) != 0)
            raiseError(MODULE, "notVector", "%s (input 1) must be a vector or empty.", name);
    }
}

// A trace of a cell array: its samples (null when empty) and count.
TraceInput cellTrace(const mxArray* cell, std::size_t t)
{
    const mxArray* trace = mxGetCell(cell, static_cast<mwIndex>(t));
    const std::size_t n = trace == nullptr ? 0 : mxGetNumberOfElements(trace);
    return TraceInput{n > 0 ? mxGetPr(trace) : nullptr, nullptr, static_cast<std::int32_t>(n), nullptr};
}

// The levels of a cell array of traces: into the cell LEVELS of its shape,
// a double array of each trace's shape (0-by-0 for a null element), made
// while the worker threads already analyse the first traces (make runs on
// the calling thread, as host calls must), every trace's before the
// analysis begins it. What stops the making (the host could not make an
// array; an error of Octave's, a C++ exception) is kept for the gateway to
// raise once every thread has ended.
class LevelCells {
public:
    LevelCells(const mxArray* traces, mxArray* levels, std::vector<TraceInput>& inputs)
        : traces_(traces), levels_(levels), inputs_(inputs)
    {
    }
    LevelSource source() { return LevelSource{&LevelCells::makeAll, this}; }
    bool refused = false;
    std::exception_ptr thrown;

private:
    static bool makeAll(void* context, std::atomic<std::size_t>& made)
    {
        LevelCells& self = *static_cast<LevelCells*>(context);
        try {
            for (std::size_t t = 0; t < self.inputs_.size(); ++t) {
                const mxArray* trace = mxGetCell(self.traces_, static_cast<mwIndex>(t));
                mxArray* levels =
                    trace == nullptr ? createMatrix(0, 0) : self.arrays_.create(mxGetM(trace), mxGetN(trace));
                if (levels == nullptr) {
                    self.refused = true;
                    return false;
                }
                mxSetCell(self.levels_, static_cast<mwIndex>(t), levels);
                self.inputs_[t].levels = self.inputs_[t].count > 0 ? mxGetPr(levels) : nullptr;
                made.store(t + 1, std::memory_order_release);
            }
            return true;
        } catch (...) {
            self.thrown = std::current_exception();
            return false;
        }
    }

    const mxArray* traces_;
    mxArray* levels_;
    std::vector<TraceInput>& inputs_;
    LevelArrays arrays_;
};

// The samples of every trace of input 1.
std::size_t totalSamples(const mxArray* signal)
{
    if (!mxIsCell(signal))
        return mxGetNumberOfElements(signal);
    std::size_t total = 0;
    for (std::size_t t = 0; t < mxGetNumberOfElements(signal); ++t) {
        const mxArray* trace = mxGetCell(signal, static_cast<mwIndex>(t));
        total = total + (trace == nullptr ? 0 : mxGetNumberOfElements(trace));
    }
    return total;
}

// Where the rows of one trace begin in each table.
struct RowOffsets {
    std::size_t step = 0, segment = 0, outlier = 0, window = 0;
};

// The result tables of the slots that exist, and where they are written.
struct Tables {
    std::size_t traces = 0;
    RowOffsets rows;   // the rows of every table
    double* step = nullptr;
    double* trace = nullptr;
    double* segment = nullptr;
    double* outlier = nullptr;
    double* window = nullptr;
};

// Writes the rows of trace t, the first of each table at `at`.
void writeTrace(const Tables& out, std::size_t t, const TraceReport& r, RowOffsets at)
{
    // Column-major: element (row, column) of a rows-by-n matrix.
    const std::size_t steps = out.rows.step, segments = out.rows.segment;
    const std::size_t outliers = out.rows.outlier, windows = out.rows.window;
    const double number = static_cast<double>(t + 1);
    for (const Step& x : r.steps) {
        const std::size_t s = at.step++;
        out.step[STEP_TRACE * steps + s] = number;
        out.step[STEP_POSITION * steps + s] = x.position + 1.0;
        out.step[STEP_SIZE * steps + s] = x.size;
        out.step[STEP_SIGNIFICANCE * steps + s] = x.significance;
        out.step[STEP_WINDOW * steps + s] = x.window;
    }
    if (out.trace != nullptr) {
        const std::size_t traces = out.traces;
        out.trace[TRACE_NOISE * traces + t] = r.noise;
        out.trace[TRACE_CORRELATION * traces + t] = r.correlation;
        out.trace[TRACE_PENALTY * traces + t] = r.penalty;
        out.trace[TRACE_STEPS * traces + t] = static_cast<double>(r.steps.size());
        out.trace[TRACE_OUTLIERS * traces + t] = static_cast<double>(r.outliers.size());
    }
    if (out.segment != nullptr) {
        for (const Segment& x : r.segments) {
            const std::size_t g = at.segment++;
            out.segment[SEGMENT_TRACE * segments + g] = number;
            out.segment[SEGMENT_FIRST * segments + g] = x.first + 1.0;
            out.segment[SEGMENT_LAST * segments + g] = x.last + 1.0;
            out.segment[SEGMENT_SAMPLES * segments + g] = x.samples;
            out.segment[SEGMENT_LEVEL * segments + g] = x.level;
            out.segment[SEGMENT_ERROR * segments + g] = x.error;
        }
    }
    if (out.outlier != nullptr) {
        for (const std::int32_t x : r.outliers) {
            const std::size_t o = at.outlier++;
            out.outlier[OUTLIER_TRACE * outliers + o] = number;
            out.outlier[OUTLIER_POSITION * outliers + o] = x + 1.0;
        }
    }
    if (out.window != nullptr) {
        for (const std::int32_t x : r.windows) {
            const std::size_t w = at.window++;
            out.window[WINDOW_TRACE * windows + w] = number;
            out.window[WINDOW_LENGTH * windows + w] = x;
        }
    }
}

// Traces whose rows one job of the pool writes.
constexpr std::size_t TRACES_PER_JOB = 64;

// Copies the reports into the result arrays of the slots that exist. The
// arrays are created here, on the calling thread; the worker threads then
// write the rows, every trace its own at offsets summed beforehand (plain
// memory only), so a large table's pages are first touched on many cores.
// The same doubles land in the same places for any number of threads.
void writeResults(const std::vector<TraceReport>& reports, int slots, unsigned threads, mxArray* plhs[])
{
    Tables out;
    out.traces = reports.size();
    // The offsets of every job's first trace (may throw std::bad_alloc
    // before any array exists).
    const std::size_t jobs = (out.traces + TRACES_PER_JOB - 1) / TRACES_PER_JOB;
    std::vector<RowOffsets> jobStart(jobs);
    for (std::size_t t = 0; t < out.traces; ++t) {
        if (t % TRACES_PER_JOB == 0)
            jobStart[t / TRACES_PER_JOB] = out.rows;
        const TraceReport& r = reports[t];
        out.rows.step += r.steps.size();
        out.rows.segment += r.segments.size();
        out.rows.outlier += r.outliers.size();
        out.rows.window += r.windows.size();
    }
    plhs[OUT_STEPS] = createMatrix(out.rows.step, STEP_END);
    out.step = mxGetPr(plhs[OUT_STEPS]);
    if (slots > OUT_TRACES) {
        plhs[OUT_TRACES] = createMatrix(out.traces, TRACE_END);
        out.trace = mxGetPr(plhs[OUT_TRACES]);
    }
    if (slots > OUT_SEGMENTS) {
        plhs[OUT_SEGMENTS] = createMatrix(out.rows.segment, SEGMENT_END);
        out.segment = mxGetPr(plhs[OUT_SEGMENTS]);
    }
    if (slots > OUT_OUTLIERS) {
        plhs[OUT_OUTLIERS] = createMatrix(out.rows.outlier, OUTLIER_END);
        out.outlier = mxGetPr(plhs[OUT_OUTLIERS]);
    }
    if (slots > OUT_WINDOWS) {
        plhs[OUT_WINDOWS] = createMatrix(out.rows.window, WINDOW_END);
        out.window = mxGetPr(plhs[OUT_WINDOWS]);
    }
    // The jobs only copy: none fails, and a thread that cannot start leaves
    // its jobs to the others.
    engine::runItems(jobs, threads, [&](std::size_t job, unsigned) -> int {
        RowOffsets at = jobStart[job];
        const std::size_t last = std::min(out.traces, (job + 1) * TRACES_PER_JOB);
        for (std::size_t t = job * TRACES_PER_JOB; t < last; ++t) {
            const TraceReport& r = reports[t];
            writeTrace(out, t, r, at);
            at.step += r.steps.size();
            at.segment += r.segments.size();
            at.outlier += r.outliers.size();
            at.window += r.windows.size();
        }
        return 0;
    });
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != IN_END)
        raiseError(MODULE, "nargin", "5 inputs required.");
    if (nlhs > OUT_END)
        raiseError(MODULE, "nargout", "Too many output arguments");
    const int slots = nlhs < 1 ? 1 : nlhs;

    const mxArray* traceCell = mxIsCell(prhs[IN_SIGNAL]) ? prhs[IN_SIGNAL] : nullptr;
    std::int32_t count = 0;
    if (traceCell != nullptr) {
        checkTraceCell(traceCell);
    } else {
        count = sampleCount(Argument{MODULE, prhs[IN_SIGNAL], "signal", IN_SIGNAL + 1});
    }

    const Argument lengthsInput{MODULE, prhs[IN_LENGTHS], "lengths", IN_LENGTHS + 1};
    requireRealDouble(lengthsInput);
    const std::size_t lengthCount = mxGetNumberOfElements(prhs[IN_LENGTHS]);
    if (traceCell != nullptr && lengthCount > 0)
        raiseError(MODULE, "lengths", "lengths (input 2) must be empty when signal (input 1) is a cell array.");
    const double* lengthData = lengthCount > 0 ? mxGetPr(prhs[IN_LENGTHS]) : nullptr;
    double total = 0.0;
    for (std::size_t t = 0; t < lengthCount; ++t) {
        if (!isWhole(lengthData[t], 0.0, LARGEST_INT32))
            raiseError(MODULE, "lengths", "lengths (input 2) element %zu is not a whole number from 0.",
                       t + 1);
        total = total + lengthData[t];
    }
    if (lengthCount > 0 && total != static_cast<double>(count))
        raiseError(MODULE, "lengths", "lengths (input 2) add up to %.17g, not to the %d samples of signal (input 1).",
                   total, static_cast<int>(count));

    const Argument weightsInput{MODULE, prhs[IN_WEIGHTS], "weights", IN_WEIGHTS + 1};
    requireRealDouble(weightsInput);
    const std::size_t weightCount = mxGetNumberOfElements(prhs[IN_WEIGHTS]);
    if (traceCell != nullptr && weightCount > 0)
        raiseError(MODULE, "weights", "weights (input 3) must be empty when signal (input 1) is a cell array.");
    if (weightCount != 0 && weightCount != static_cast<std::size_t>(count))
        raiseError(MODULE, "weights", "weights (input 3) must be empty or have one element per sample.");
    const double* weights = weightCount > 0 ? mxGetPr(prhs[IN_WEIGHTS]) : nullptr;
    if (weights != nullptr && checkWeights(weights, count) != ENGINE_OK)
        raiseStatus(ENGINE_WEIGHTS);

    const Argument windowsInput{MODULE, prhs[IN_WINDOWS], "windows", IN_WINDOWS + 1};
    requireRealDouble(windowsInput);
    const std::size_t windowCount = mxGetNumberOfElements(prhs[IN_WINDOWS]);
    const double* windowData = windowCount > 0 ? mxGetPr(prhs[IN_WINDOWS]) : nullptr;
    for (std::size_t k = 0; k < windowCount; ++k) {
        if (!isWhole(windowData[k], 1.0, LARGEST_INT32))
            raiseStatus(ENGINE_WINDOWS);
    }
    if (windowCount > static_cast<std::size_t>(INT32_MAX))
        raiseStatus(ENGINE_WINDOWS);

    int threads = 0;
    StepSettings settings = readSettings(prhs[IN_SETTINGS], threads);

    // The engine's own checks of the settings, before any array exists.
    EngineStatus status = ENGINE_OK;
    try {
        std::vector<std::int32_t> windows(windowCount);
        for (std::size_t k = 0; k < windowCount; ++k) {
            windows[k] = static_cast<std::int32_t>(windowData[k]);
        }
        settings.windows = windows.empty() ? nullptr : windows.data();
        settings.windowCount = static_cast<std::int32_t>(windows.size());
        status = checkStepSettings(settings, count, weights != nullptr);
        settings.windows = nullptr;
        settings.windowCount = 0;
    } catch (const std::bad_alloc&) {
        status = ENGINE_NO_MEMORY;
    }
    if (status != ENGINE_OK)
        raiseStatus(status);

    // The fitted levels go straight into their results, which also serve the
    // engine as working memory; a block of the host's serves when they are
    // not asked for (the host frees it after an error, too). All are
    // created here, before our own memory below.
    double* workspace = nullptr;
    mxArray* levelCell = nullptr;
    if (slots > OUT_LEVELS && traceCell != nullptr) {
        // Its arrays come during the analysis (LevelCells).
        levelCell = mxCreateCellMatrix(static_cast<mwSize>(mxGetM(traceCell)), static_cast<mwSize>(mxGetN(traceCell)));
        plhs[OUT_LEVELS] = levelCell;
    } else if (slots > OUT_LEVELS) {
        plhs[OUT_LEVELS] = LevelArrays().create(static_cast<std::size_t>(count), 1);
        if (plhs[OUT_LEVELS] == nullptr)
            raiseStatus(ENGINE_NO_MEMORY);
    } else {
        const std::size_t samples = totalSamples(prhs[IN_SIGNAL]);
        workspace = static_cast<double*>(mxMalloc(sizeof(double) * (samples > 0 ? samples : 1)));
    }

    std::size_t failedTrace = 0;
    bool levelsRefused = false;
    std::exception_ptr levelsThrown;
    try {
        // Our own memory lives only in this block: it is gone before any
        // error is raised below. (Only running out of it is caught here: the
        // host's own errors pass.)
        std::vector<std::int32_t> windows(windowCount);
        for (std::size_t k = 0; k < windowCount; ++k) {
            windows[k] = static_cast<std::int32_t>(windowData[k]);
        }
        settings.windows = windows.empty() ? nullptr : windows.data();
        settings.windowCount = static_cast<std::int32_t>(windows.size());
        std::vector<TraceInput> inputs;
        if (traceCell != nullptr) {
            inputs.resize(mxGetNumberOfElements(traceCell));
            for (std::size_t t = 0; t < inputs.size(); ++t) {
                inputs[t] = cellTrace(traceCell, t);
            }
        } else {
            const double* signal = mxGetPr(prhs[IN_SIGNAL]);
            std::int64_t offset = 0;
            for (std::size_t t = 0; t < (lengthCount == 0 ? 1 : lengthCount); ++t) {
                const std::int32_t n = lengthCount == 0 ? count : static_cast<std::int32_t>(lengthData[t]);
                inputs.push_back(TraceInput{signal + offset, weights == nullptr ? nullptr : weights + offset, n,
                                            nullptr});
                offset = offset + n;
            }
        }
        // Everything the analyses found, in memory of our own until it is
        // copied into the host's arrays.
        std::vector<TraceReport> reports;
        if (levelCell != nullptr) {
            LevelCells cells(traceCell, levelCell, inputs);
            const LevelSource source = cells.source();
            status = analyseTraces(inputs.data(), inputs.size(), settings, static_cast<unsigned>(threads),
                                   reports, failedTrace, &source);
            levelsRefused = cells.refused;
            levelsThrown = cells.thrown;
        } else {
            // One run of levels, the traces one after another.
            double* levels = workspace != nullptr ? workspace : mxGetPr(plhs[OUT_LEVELS]);
            for (TraceInput& trace : inputs) {
                trace.levels = levels;
                levels = levels + trace.count;
            }
            status = analyseTraces(inputs.data(), inputs.size(), settings, static_cast<unsigned>(threads),
                                   reports, failedTrace);
        }
        failedTrace = failedTrace + 1;
        if (status == ENGINE_OK) {
            writeResults(reports, slots, static_cast<unsigned>(threads), plhs);
        }
    } catch (const std::bad_alloc&) {
        status = ENGINE_NO_MEMORY;
        failedTrace = 0;
    }
    if (workspace != nullptr)
        mxFree(workspace);
    if (levelsThrown)
        std::rethrow_exception(levelsThrown);
    if (levelsRefused)
        raiseStatus(ENGINE_NO_MEMORY);
    if (status == ENGINE_MISSING || (status == ENGINE_NO_MEMORY && failedTrace > 0))
        raiseError(MODULE, engineStatusName(status), "trace %zu: %s", failedTrace,
                   engineStatusMessage(status));
    if (status != ENGINE_OK)
        raiseStatus(status);
}
