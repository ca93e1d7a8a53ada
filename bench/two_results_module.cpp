// A module that only creates the two results velmora returns (a count-by-1
// double and, when asked for, a count-by-1 int32) and computes nothing: the
// share of a short call that is the host's own array handling.
#include <mex.h>

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[])
{
    const mwSize count = nrhs > 0 ? mxGetNumberOfElements(prhs[0]) : 0;
    plhs[0] = mxCreateDoubleMatrix(count, 1, mxREAL);
    if (nlhs > 1) {
        const mwSize dims[2] = {count, 1};
        plhs[1] = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
    }
}
