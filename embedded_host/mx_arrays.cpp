// The host's array operations, in both the size_t and the 32-bit (_700)
// forms of the creators.
#include "call_context.h"

#include <string>
#include <type_traits>

using embedded::ElementClass;
using embedded::liveArray;

namespace {

bool isClass(const mxArray* handle, ElementClass elementClass, const char* operation)
{
    return liveArray(handle, operation).elementClass == elementClass;
}

mxArray* create(ElementClass elementClass, std::vector<std::size_t> dims, mxComplexity complexity,
                const char* operation)
{
    embedded::CallContext& call = embedded::currentCall(operation);
    if (complexity != mxREAL && complexity != mxCOMPLEX)
        embedded::hostMisuse(operation, "complexity is neither mxREAL nor mxCOMPLEX");
    call.created.emplace_back(
        new EmbeddedArray(elementClass, std::move(dims), complexity == mxCOMPLEX, false, true));
    return call.created.back().get();
}

ElementClass numericClass(mxClassID classId, const char* operation)
{
    switch (classId) {
    case mxDOUBLE_CLASS: return ElementClass::Double;
    case mxSINGLE_CLASS: return ElementClass::Single;
    case mxINT32_CLASS: return ElementClass::Int32;
    case mxINT64_CLASS: return ElementClass::Int64;
    case mxUINT8_CLASS: return ElementClass::Uint8;
    case mxLOGICAL_CLASS:
    case mxCHAR_CLASS: break;
    }
    embedded::hostMisuse(operation, "class is no numeric class this host offers");
}

// A dimension handed over as int (the 32-bit API): a negative one is a
// fault, and counts as 0 as hosts treat it.
std::size_t fromInt(int dimension, const char* operation)
{
    if (dimension >= 0)
        return static_cast<std::size_t>(dimension);
    embedded::currentCall(operation).fault(std::string(operation) + " with a negative dimension");
    return 0;
}

template <class Dimension>
mxArray* createNumeric(Dimension ndim, const Dimension* dims, mxClassID classId,
                       mxComplexity complexity, const char* operation)
{
    const ElementClass elementClass = numericClass(classId, operation);
    std::vector<std::size_t> shape;
    for (Dimension i = 0; i < ndim; ++i) {
        if constexpr (std::is_same_v<Dimension, int>)
            shape.push_back(fromInt(dims[i], operation));
        else
            shape.push_back(dims[i]);
    }
    if (shape.size() < 2)
        embedded::currentCall(operation).fault(std::string(operation) +
                                               " with fewer than 2 dimensions");
    return create(elementClass, std::move(shape), complexity, operation);
}

}  // namespace

size_t mxGetM(const mxArray* array)
{
    return liveArray(array, "mxGetM").dims[0];
}

size_t mxGetN(const mxArray* array)
{
    const auto& dims = liveArray(array, "mxGetN").dims;
    std::size_t columns = 1;
    for (std::size_t i = 1; i < dims.size(); ++i)
        columns *= dims[i];
    return columns;
}

size_t mxGetNumberOfElements(const mxArray* array)
{
    return liveArray(array, "mxGetNumberOfElements").elements;
}

bool mxIsDouble(const mxArray* array)
{
    return isClass(array, ElementClass::Double, "mxIsDouble");
}

bool mxIsInt32(const mxArray* array)
{
    return isClass(array, ElementClass::Int32, "mxIsInt32");
}

bool mxIsComplex(const mxArray* array)
{
    return liveArray(array, "mxIsComplex").complex;
}

bool mxIsSparse(const mxArray* array)
{
    return liveArray(array, "mxIsSparse").sparse;
}

double* mxGetPr(const mxArray* array)
{
    const EmbeddedArray& a = liveArray(array, "mxGetPr");
    if (a.elementClass != ElementClass::Double)
        embedded::currentCall("mxGetPr")
            .fault(std::string("mxGetPr on a ") + embedded::className(a.elementClass) + " array");
    return reinterpret_cast<double*>(a.data.data());
}

void* mxGetData(const mxArray* array)
{
    return liveArray(array, "mxGetData").data.data();
}

mxArray* mxCreateDoubleMatrix(size_t rows, size_t columns, mxComplexity complexity)
{
    return create(ElementClass::Double, {rows, columns}, complexity, "mxCreateDoubleMatrix");
}

mxArray* mxCreateNumericArray(size_t ndim, const size_t* dims, mxClassID classId,
                              mxComplexity complexity)
{
    return createNumeric(ndim, dims, classId, complexity, "mxCreateNumericArray");
}

// The 32-bit array API; mex.h declares these under MX_COMPAT_32 only.
extern "C" mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity);
extern "C" mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classId,
                                             mxComplexity complexity);

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity)
{
    const char* operation = "mxCreateDoubleMatrix_700";
    return create(ElementClass::Double, {fromInt(rows, operation), fromInt(columns, operation)},
                  complexity, operation);
}

mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classId,
                                  mxComplexity complexity)
{
    return createNumeric(ndim, dims, classId, complexity, "mxCreateNumericArray_700");
}
