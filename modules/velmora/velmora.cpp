// velmora: the step statistic of a signal and the extrema of that statistic.
//
//   [statistic, extrema] = velmora(signal, window)
//   [statistic, extrema] = velmora(signal, window, weights)
//
// Both results are count-by-1 columns whatever the shape of the signal: the
// double statistic, and the int32 list of its extrema closed by -1 and
// padded with zeros.
#include "mex.h"

#include "breakpoint.h"
#include "gateway_support.h"

namespace {

const char* const MODULE = "velmora";

enum { IN_SIGNAL, IN_WINDOW, IN_WEIGHTS, IN_END };
enum { OUT_STATISTIC, OUT_EXTREMA, OUT_END };

// The first element of the window input, truncated toward zero. Exactly the
// values strictly between -1 and 2^31 truncate to 0..2147483647; NaN fails
// both comparisons.
std::int32_t readWindow(const Argument& window)
{
    const double value = readDoubleScalar(window);
    if (!(value > -1.0 && value < 2147483648.0))
        raiseError(MODULE, "window",
                   "%s (input %d) must be finite and truncate to an integer from 0 to 2147483647.",
                   window.name, window.position);
    return static_cast<std::int32_t>(value);
}

// The weights' data, one weight per sample.
const double* readWeights(const Argument& weights, std::int32_t count)
{
    requireRealDouble(weights);
    if (mxGetNumberOfElements(weights.array) < static_cast<std::size_t>(count))
        raiseError(MODULE, "weights",
                   "%s (input %d) must have at least as many elements as signal (%d).",
                   weights.name, weights.position, static_cast<int>(count));
    return mxGetPr(weights.array);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // The signal and the window, and optionally the weights.
    if (nrhs != IN_WEIGHTS && nrhs != IN_END)
        raiseError(MODULE, "nargin", "2 or 3 inputs required.");
    if (nlhs > OUT_END)
        raiseError(MODULE, "nargout", "Too many output arguments");

    const std::int32_t count = sampleCount({MODULE, prhs[IN_SIGNAL], "signal", IN_SIGNAL + 1});
    const std::int32_t window = readWindow({MODULE, prhs[IN_WINDOW], "window", IN_WINDOW + 1});
    const double* weights = nullptr;
    if (nrhs > IN_WEIGHTS)
        weights = readWeights({MODULE, prhs[IN_WEIGHTS], "weights", IN_WEIGHTS + 1}, count);
    const double* signal = mxGetPr(prhs[IN_SIGNAL]);

    plhs[OUT_STATISTIC] = mxCreateDoubleMatrix(static_cast<mwSize>(count), 1, mxREAL);
    double* statistic = mxGetPr(plhs[OUT_STATISTIC]);

    // The host has a slot for the extrema only when they were asked for.
    std::int32_t* extrema = nullptr;
    if (nlhs > OUT_EXTREMA) {
        plhs[OUT_EXTREMA] = createInt32Column(count);
        extrema = static_cast<std::int32_t*>(mxGetData(plhs[OUT_EXTREMA]));
    }

    // Without samples the results have no element, not even one for the
    // terminator: they stay empty.
    if (count == 0)
        return;

    // A window longer than the signal leaves the statistic all zero, as the
    // host created it, and so the extrema empty.
    stepStatistic(signal, weights, count, window, statistic);
    if (extrema != nullptr)
        findExtrema(statistic, count, extrema);
}
