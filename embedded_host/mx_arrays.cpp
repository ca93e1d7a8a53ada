// The host's array operations, in both the size_t and the 32-bit (_700)
// forms of those that take sizes or indices.
#include "call_context.h"

#include <algorithm>
#include <string>
#include <type_traits>

using embedded::ElementClass;
using embedded::liveArray;

namespace {

// Goes through liveArray, so a class query on a dead handle stops the program instead of answering
// false.
bool isClass(const mxArray* handle, ElementClass elementClass, const char* operation)
{
    return liveArray(handle, operation).elementClass == elementClass;
}

// Every creating function of the API ends here. `operation` is the API name the caller used, so
// that messages name the function the gateway called.
mxArray* create(ElementClass elementClass, std::vector<std::size_t> dims, mxComplexity complexity,
                const char* operation)
{
    embedded::CallContext& call = embedded::currentCall(operation);
    if (complexity != mxREAL && complexity != mxCOMPLEX)
        embedded::hostMisuse(operation, "complexity is neither mxREAL nor mxCOMPLEX");
    // The call owns the array from here on and the gateway gets only a bare pointer. It leaves
    // `created` when setCell moves it into a cell or collectOutputs into the outcome; whatever
    // remains goes with the context.
    call.created.emplace_back(
        new EmbeddedArray(elementClass, std::move(dims), complexity == mxCOMPLEX, false, true));
    ++call.arraysCreated;
    return call.created.back().get();
}

// The element `index` of a cell array, or null (and a fault) when the
// array is no cell or has no such element.
embedded::Array* cellElement(const mxArray* cell, std::size_t index, const char* operation)
{
    // A dead handle stops the program, while a wrong class or index is only recorded and the
    // gateway carries on with null. For a cell of 4 elements index 3 is the last valid one; index
    // 4 is a fault.
    const EmbeddedArray& array = liveArray(cell, operation);
    std::string fault;
    if (array.elementClass != ElementClass::Cell)
        fault = std::string(operation) + " on a " + embedded::className(array.elementClass) + " array";
    else if (index >= array.cells.size())
        fault = std::string(operation) + " with index " + std::to_string(index) + " of a cell of " +
                std::to_string(array.cells.size()) + " elements";
    if (!fault.empty()) {
        embedded::currentCall(operation).fault(fault);
        return nullptr;
    }
    // The constness comes from the handle type only. getCell just reads the element; setCell
    // writes to it, but has made sure beforehand that the cell was created in this call.
    return const_cast<embedded::Array*>(&array.cells[index]);
}

mxArray* getCell(const mxArray* cell, std::size_t index, const char* operation)
{
    const embedded::Array* element = cellElement(cell, index, operation);
    // Null has two meanings here: the element was never set, which is no fault, or cellElement
    // refused the request and has recorded one.
    return element == nullptr ? nullptr : element->handle();
}

// Only a cell created in this call may change, and only an array created in
// it and held nowhere else may go into it.
void setCell(mxArray* cell, std::size_t index, mxArray* value, const char* operation)
{
    embedded::CallContext& call = embedded::currentCall(operation);
    // Searches only the arrays the call still owns directly. Inputs and arrays already inside a
    // cell are not among them, which is how both get refused. An array stored in an output slot is
    // still found; that clash is reported when collectOutputs no longer finds it.
    const auto created = [&](const mxArray* handle) {
        return std::find_if(call.created.begin(), call.created.end(),
                            [&](const auto& a) { return a.get() == handle; });
    };
    if (created(cell) == call.created.end()) {
        // Called for its check alone: a dead handle stops the program here, so the fault below is
        // about a live array.
        liveArray(cell, operation);
        call.fault(std::string(operation) + " on an array not created in this call (or held by a cell)");
        return;
    }
    embedded::Array* element = cellElement(cell, index, operation);
    if (element == nullptr)
        return;
    // Storing null unsets the element and releases the array it held.
    if (value == nullptr) {
        *element = embedded::Array();
        return;
    }
    const auto owned = created(value);
    // The second test keeps a cell from owning itself, which would never be freed. Longer loops
    // cannot form: once A is inside B, A has left `created`, so a later attempt to put B into A is
    // refused above.
    if (owned == call.created.end() || value == cell) {
        liveArray(value, operation);
        call.fault(std::string(operation) + " of an array not created in this call (or held by a cell, "
                                            "or the cell itself)");
        // After a refusal `value` stays where it was, so its ownership is unchanged.
        return;
    }
    *element = embedded::Array(std::move(*owned));
    // The move left an empty pointer in the list. It has to go, because checkCreated dereferences
    // each entry and the stray count is the length of the list.
    call.created.erase(owned);
}

ElementClass numericClass(mxClassID classId, const char* operation)
{
    switch (classId) {
    case mxDOUBLE_CLASS: return ElementClass::Double;
    case mxSINGLE_CLASS: return ElementClass::Single;
    case mxINT32_CLASS: return ElementClass::Int32;
    case mxINT64_CLASS: return ElementClass::Int64;
    case mxUINT8_CLASS: return ElementClass::Uint8;
    // These are valid class ids but not numeric ones. They leave the switch and stop the program,
    // as does a value that matches no case.
    case mxCELL_CLASS:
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
    // Creation goes on after the fault: -3 by 4 becomes a 0-by-4 array without elements.
    embedded::currentCall(operation).fault(std::string(operation) + " with a negative dimension");
    return 0;
}

// Dimension is size_t for the normal API and int for the 32-bit one. Only int values pass through
// fromInt; sending a size_t that way could cut it down.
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
    // Also catches a zero ndim, or a negative one in the int form, since the loop then adds
    // nothing. The array is created all the same.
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
    // All dimensions after the first count as columns, so a 2-by-3-by-4 array gives 12 and M times
    // N stays the number of elements.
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

bool mxIsCell(const mxArray* array)
{
    return isClass(array, ElementClass::Cell, "mxIsCell");
}

mxArray* mxCreateCellMatrix(size_t rows, size_t columns)
{
    return create(ElementClass::Cell, {rows, columns}, mxREAL, "mxCreateCellMatrix");
}

mxArray* mxGetCell(const mxArray* cell, size_t index)
{
    return getCell(cell, index, "mxGetCell");
}

void mxSetCell(mxArray* cell, size_t index, mxArray* value)
{
    setCell(cell, index, value, "mxSetCell");
}

double* mxGetPr(const mxArray* array)
{
    // The fault does not change the answer: the gateway gets the same address as from mxGetData,
    // whatever the class.
    const EmbeddedArray& a = liveArray(array, "mxGetPr");
    if (a.elementClass != ElementClass::Double)
        embedded::currentCall("mxGetPr")
            .fault(std::string("mxGetPr on a ") + embedded::className(a.elementClass) + " array");
    return reinterpret_cast<double*>(a.data.data());
}

void* mxGetData(const mxArray* array)
{
    // The pointer is writable even for an input; a write through it shows up when checkInputs
    // compares the bytes after the call.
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
extern "C" mxArray* mxCreateCellMatrix_700(int rows, int columns);
extern "C" mxArray* mxGetCell_700(const mxArray* cell, int index);
extern "C" void mxSetCell_700(mxArray* cell, int index, mxArray* value);

// This and the definitions below take their C linkage from the declarations above.
mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity)
{
    const char* operation = "mxCreateDoubleMatrix_700";
    // Each dimension is checked by itself, so -1 by -1 records two faults and gives a 0-by-0
    // array.
    return create(ElementClass::Double, {fromInt(rows, operation), fromInt(columns, operation)},
                  complexity, operation);
}

mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classId,
                                  mxComplexity complexity)
{
    return createNumeric(ndim, dims, classId, complexity, "mxCreateNumericArray_700");
}

mxArray* mxCreateCellMatrix_700(int rows, int columns)
{
    const char* operation = "mxCreateCellMatrix_700";
    return create(ElementClass::Cell, {fromInt(rows, operation), fromInt(columns, operation)}, mxREAL,
                  operation);
}

// A negative index is a fault, as an index beyond the cell.
mxArray* mxGetCell_700(const mxArray* cell, int index)
{
    const char* operation = "mxGetCell_700";
    // Has to come before the cast, which would turn -1 into the largest size_t and make the fault
    // text name that index.
    if (index < 0) {
        embedded::currentCall(operation).fault("mxGetCell_700 with a negative index");
        return nullptr;
    }
    return getCell(cell, static_cast<std::size_t>(index), operation);
}

void mxSetCell_700(mxArray* cell, int index, mxArray* value)
{
    const char* operation = "mxSetCell_700";
    // Returns before anything is moved, so `value` still belongs to the call and counts as stray
    // unless it is stored elsewhere.
    if (index < 0) {
        embedded::currentCall(operation).fault("mxSetCell_700 with a negative index");
        return;
    }
    setCell(cell, static_cast<std::size_t>(index), value, operation);
}
