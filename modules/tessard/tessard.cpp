// tessard: merges the extrema of a step statistic that reach a threshold into
// a breakpoint list.
//
//   merged = tessard(statistic, extrema, breakpoints, threshold, tolerance)
//
// The result is an int32 array of the shape of the statistic: the merged
// list, its terminator -1, then zeros.
#include "mex.h"

#include "breakpoint.h"
#include "gateway_support.h"

namespace {

const char* const MODULE = "tessard";

enum { IN_STATISTIC, IN_EXTREMA, IN_BREAKPOINTS, IN_THRESHOLD, IN_TOLERANCE, IN_END };
enum { OUT_MERGED, OUT_END };

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != IN_END)
        raiseError(MODULE, "nargin", "5 inputs required.");
    if (nlhs > OUT_END)
        raiseError(MODULE, "nargout", "Too many output arguments");

    const Argument statisticInput{MODULE, prhs[IN_STATISTIC], "statistic", IN_STATISTIC + 1};
    const std::int32_t count = sampleCount(statisticInput);
    // Without elements the result has no slot even for the terminator.
    requireElements(statisticInput);

    // The extrema index the statistic; the breakpoints are only compared.
    const Argument extremaInput{MODULE, prhs[IN_EXTREMA], "extrema", IN_EXTREMA + 1};
    const std::size_t candidates = listLength(extremaInput);
    requireEntriesWithin(extremaInput, candidates, 0, count - 1);
    listLength({MODULE, prhs[IN_BREAKPOINTS], "breakpoints", IN_BREAKPOINTS + 1});

    const double threshold =
        readDoubleScalar({MODULE, prhs[IN_THRESHOLD], "threshold", IN_THRESHOLD + 1});
    const std::int32_t tolerance =
        readInt32Scalar({MODULE, prhs[IN_TOLERANCE], "tolerance", IN_TOLERANCE + 1});

    const double* statistic = mxGetPr(prhs[IN_STATISTIC]);
    const auto* extrema = static_cast<const std::int32_t*>(mxGetData(prhs[IN_EXTREMA]));
    const auto* breakpoints = static_cast<const std::int32_t*>(mxGetData(prhs[IN_BREAKPOINTS]));

    plhs[OUT_MERGED] = createInt32Array(mxGetM(prhs[IN_STATISTIC]), mxGetN(prhs[IN_STATISTIC]));
    auto* merged = static_cast<std::int32_t*>(mxGetData(plhs[OUT_MERGED]));

    // The threshold filter works in place, so it runs on a copy: the input
    // stays as the caller gave it. The copy comes from the host's allocator,
    // which reclaims it should the call be ended by the host; a failing
    // mxMalloc ends the call in the host and does not return.
    auto* kept = static_cast<std::int32_t*>(mxMalloc((candidates + 1) * sizeof(std::int32_t)));
    copyList(extrema, kept);
    thresholdList(statistic, threshold, kept);
    const int status = mergeLists(breakpoints, kept, tolerance, count, merged);
    mxFree(kept);

    if (status == STATUS_NO_ROOM)
        raiseError(MODULE, "noRoom",
                   "the merged list and its terminator need more than %d slots (the elements of "
                   "statistic).",
                   static_cast<int>(count));
}
