/* The MEX interface as this project declares it: the handful of array and
   error operations the module gateways use, under their usual names, so
   that a gateway compiles unchanged against this header or a host's own.
   The builds without a host's own header compile against it: the shipped
   32-bit Windows plug-ins (which then import these names from the host's
   libmx and libmex) and the embedded test host, which implements it
   (embedded_host/host.h). Octave's builds use Octave's mex.h instead.

   By default array sizes are size_t (the large-array API). Define
   MX_COMPAT_32 for the 32-bit array API: mwSize and mwIndex become int and
   the operations that take them are called by their _700 names, as in a
   host built for it. The embedded host implements both forms.

   No operation here may be called from any thread but the one the host
   called mexFunction on (hosts are not thread-safe): worker threads write
   only into the data of arrays created beforehand. */
#ifndef HOST_MEX_API_MEX_H
#define HOST_MEX_API_MEX_H

#include <stddef.h>

#if defined(__cplusplus)
extern "C" {
#else
#include <stdbool.h>
#endif

/* Opaque handle of a host array. */
typedef struct EmbeddedArray mxArray;

#if defined(MX_COMPAT_32)
typedef int mwSize;
typedef int mwIndex;
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
#define mxCreateNumericArray mxCreateNumericArray_700
#define mxCreateCellMatrix mxCreateCellMatrix_700
#define mxGetCell mxGetCell_700
#define mxSetCell mxSetCell_700
#else
typedef size_t mwSize;
typedef size_t mwIndex;
#endif

/* Class numbers as hosts number them; the host supports the ones listed. */
typedef enum {
    mxCELL_CLASS = 1,
    mxLOGICAL_CLASS = 3,
    mxCHAR_CLASS = 4,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxUINT8_CLASS = 9,
    mxINT32_CLASS = 12,
    mxINT64_CLASS = 14
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The entry point every module defines. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Rows; and columns, the product of every dimension after the first. */
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);

bool mxIsDouble(const mxArray* array);
bool mxIsInt32(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsCell(const mxArray* array);

/* Start of the (real) data. mxGetPr is meant for double arrays only: on any
   other class the host still answers but records a fault. */
double* mxGetPr(const mxArray* array);
void* mxGetData(const mxArray* array);

/* New zero-filled arrays, owned by the host; only during a call. */
mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classId,
                              mxComplexity complexity);

/* Cell arrays. A new one holds no arrays (mxGetCell gives NULL for an
   element never set). mxSetCell hands an array created in this call over to
   the cell, which then owns it; mxGetCell of an input's element gives an
   array the caller must not change or free. Indices are linear, 0-based. */
mxArray* mxCreateCellMatrix(mwSize rows, mwSize columns);
mxArray* mxGetCell(const mxArray* cell, mwIndex index);
void mxSetCell(mxArray* cell, mwIndex index, mxArray* value);

/* Memory that the host reclaims when a call ends in an error. */
void* mxMalloc(size_t size);
void mxFree(void* block);

/* End the call with an error; neither returns. */
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
void mexErrMsgTxt(const char* message);

#if defined(__cplusplus)
}
#endif

#endif /* HOST_MEX_API_MEX_H */
