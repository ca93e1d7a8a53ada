// quorrin: moves every breakpoint of a list by at most one sample, to where
// the segments on its two sides deviate least from their own means.
//
//   refined = quorrin(signal, breakpoints)
//
// The result is a count-by-1 int32 column whatever the shape of the signal:
// the refined list, its terminator -1, then zeros.
#include "mex.h"

#include "breakpoint.h"
#include "gateway_support.h"

namespace {

const char* const MODULE = "quorrin";

enum { IN_SIGNAL, IN_BREAKPOINTS, IN_END };
enum { OUT_REFINED, OUT_END };

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != IN_END)
        raiseError(MODULE, "nargin", "2 inputs required.");
    if (nlhs > OUT_END)
        raiseError(MODULE, "nargout", "Too many output arguments");

    const Argument signalInput{MODULE, prhs[IN_SIGNAL], "signal", IN_SIGNAL + 1};
    const std::int32_t count = sampleCount(signalInput);
    // Without samples the result has no slot even for the terminator.
    requireElements(signalInput);

    // Refinement looks at both neighbours of every breakpoint: each must
    // split the signal into two non-empty parts, in order.
    const Argument listInput{MODULE, prhs[IN_BREAKPOINTS], "breakpoints", IN_BREAKPOINTS + 1};
    requireAscendingWithin(listInput, listLength(listInput), 1, count - 1);

    const double* signal = mxGetPr(prhs[IN_SIGNAL]);
    const auto* breakpoints = static_cast<const std::int32_t*>(mxGetData(prhs[IN_BREAKPOINTS]));

    plhs[OUT_REFINED] = createInt32Column(count);
    auto* refined = static_cast<std::int32_t*>(mxGetData(plhs[OUT_REFINED]));

    refineBreakpoints(signal, count, breakpoints, refined);
}
