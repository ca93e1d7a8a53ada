// The embedded host itself: what it gives a gateway, and that each of its
// detectors fires. The gateway tests rely on these to mean something.
#include "gateway_test_support.h"

#include <stdexcept>

using embedded::Array;
using embedded::ElementClass;
using embedded::ErrorMode;
using embedded::Outcome;
using gateway_test::cleanSuccess;

// The host always offers the 32-bit creator; mex.h names it under
// MX_COMPAT_32 only.
extern "C" mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity);
// The index is a signed int here, so a test can hand the host a negative one; CatchesMisusedCells
// does so with -1.
extern "C" mxArray* mxGetCell_700(const mxArray* cell, int index);

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Where this is true, the cases that write outside an array or block on purpose are left out: the
// sanitizer would stop the program at the write, before the host could report a fault.
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// The two ways the error routine can leave a gateway. Tests that loop over both show that the
// outcome is the same either way, or, for destructors, where it differs.
constexpr ErrorMode MODES[] = {ErrorMode::Exception, ErrorMode::LongJump};

// Looks for part anywhere in each fault's text, so a test can name just the words that matter and
// other faults of the same call do not disturb it. No faults gives false.
bool hasFault(const Outcome& outcome, const std::string& part)
{
    for (const std::string& fault : outcome.faults) {
        if (fault.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Zero rows are allowed and give an array without elements, which the out-of-bounds test uses.
mxArray* int32Matrix(std::size_t rows, std::size_t columns)
{
    const mwSize dims[2] = {rows, columns};
    return mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
}

// The gateways in these tests capture nothing, so they hand back what they saw through variables
// at namespace scope, which the test reads after the call.
int slotsSeen;

TEST(EmbeddedHost, GivesMaxOfOneAndNlhsEmptySlotsAndCatchesAWriteBeyond)
{
    // The gateway fills every slot it may, and reports how many were null.
    const embedded::Gateway fillAll = [](int nlhs, mxArray* plhs[], int, const mxArray*[]) {
        // The same gateway runs once for each nlhs, so the count has to start again or it would
        // add up over the calls.
        slotsSeen = 0;
        // One slot may be filled even when nlhs is 0, so the loop runs once for 0 and 1, twice for
        // 2 and three times for 3.
        for (int k = 0; k < std::max(1, nlhs); ++k) {
            // Counts the slot before the next line fills it; afterwards it could no longer be seen
            // to have been null.
            slotsSeen += plhs[k] == nullptr;
            plhs[k] = mxCreateDoubleMatrix(1, 1, mxREAL);
        }
    };
    // Fills two slots whatever nlhs says, so the second write is beyond the slots on offer for
    // some of the counts below.
    const embedded::Gateway writeSecond = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
        plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
    };
    for (const int nlhs : {0, 1, 2, 3}) {
        SCOPED_TRACE(nlhs);
        const Outcome filled = embedded::call(fillAll, nlhs, {});
        EXPECT_TRUE(cleanSuccess(filled));
        EXPECT_EQ(slotsSeen, std::max(1, nlhs));
        EXPECT_EQ(filled.outputs.size(), static_cast<std::size_t>(std::max(1, nlhs)));

        const Outcome beyond = embedded::call(writeSecond, nlhs, {});
        // With nlhs 0 or 1 there is one slot and the second write must be reported; with 2 or 3 it
        // is allowed. At 3 the last slot stays empty, which does not matter here because only this
        // one text is looked for.
        EXPECT_EQ(hasFault(beyond, "output slot 2 written"), nlhs < 2);
    }
}

TEST(EmbeddedHost, CreatesZeroFilledArraysOfTheAskedShape)
{
    const embedded::Gateway create = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = int32Matrix(2, 3);
        plhs[1] = mxCreateDoubleMatrix(0, 1, mxREAL);
        const mwSize dims[3] = {2, 3, 1};
        plhs[2] = mxCreateNumericArray(3, dims, mxUINT8_CLASS, mxREAL);
    };
    const Outcome outcome = embedded::call(create, 3, {});
    ASSERT_TRUE(cleanSuccess(outcome));
    EXPECT_EQ(outcome.outputs[0].elementClass(), ElementClass::Int32);
    EXPECT_EQ(outcome.outputs[0].dims(), (std::vector<std::size_t>{2, 3}));
    // 2 x 3 gives six elements, all zero although the gateway wrote none of them.
    EXPECT_EQ(outcome.outputs[0].values<std::int32_t>(), std::vector<std::int32_t>(6, 0));
    EXPECT_EQ(outcome.outputs[1].dims(), (std::vector<std::size_t>{0, 1}));
    // A trailing singleton dimension is dropped, as hosts do.
    EXPECT_EQ(outcome.outputs[2].dims(), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(outcome.arraysCreated, 3);
}

std::size_t rowsSeen, columnsSeen, elementsSeen;

TEST(EmbeddedHost, ReportsRowsAndTheProductOfTheOtherDimensions)
{
    const embedded::Gateway measure = [](int, mxArray*[], int, const mxArray* prhs[]) {
        rowsSeen = mxGetM(prhs[0]);
        columnsSeen = mxGetN(prhs[0]);
        elementsSeen = mxGetNumberOfElements(prhs[0]);
    };
    // For 2 x 3 x 4 the rows are 2, the columns 3 * 4 = 12 and the elements 2 * 12 = 24.
    const Array array(ElementClass::Single, {2, 3, 4});
    EXPECT_TRUE(cleanSuccess(embedded::call(measure, 0, {array})));
    EXPECT_EQ(rowsSeen, 2u);
    EXPECT_EQ(columnsSeen, 12u);
    EXPECT_EQ(elementsSeen, 24u);
}

// Becomes true only if an error routine returns to its gateway, which it must not do in either
// mode.
bool carriedOn;

TEST(EmbeddedHost, ErrorRoutineEndsTheCallWithItsIdentifierAndText)
{
    const embedded::Gateway withId = [](int, mxArray*[], int, const mxArray*[]) {
        carriedOn = false;
        mexErrMsgIdAndTxt("mod:id", "value %d of %s", 7, "x");
        carriedOn = true;
    };
    // Does not reset carriedOn, unlike withId, which runs first in each round. The single check
    // after both calls therefore covers a return from either of them.
    const embedded::Gateway plain = [](int, mxArray*[], int, const mxArray*[]) {
        // This routine takes plain text, not a format: the percent sign has to arrive unchanged,
        // and the identifier stays empty.
        mexErrMsgTxt("100% sure");
        carriedOn = true;
    };
    for (const ErrorMode mode : MODES) {
        const Outcome a = embedded::call(withId, 1, {}, mode);
        EXPECT_TRUE(gateway_test::raised(a, "mod:id", "value 7 of x"));
        const Outcome b = embedded::call(plain, 1, {}, mode);
        EXPECT_TRUE(gateway_test::raised(b, "", "100% sure"));
        EXPECT_FALSE(carriedOn);
    }
}

int destructorsRun;

// Makes the end of a gateway's local object visible after the call, by counting destructor runs.
struct Counted {
    ~Counted() { ++destructorsRun; }
};

TEST(EmbeddedHost, UnwindsWithAnExceptionOrJumpsPastDestructors)
{
    const embedded::Gateway holding = [](int, mxArray*[], int, const mxArray*[]) {
        // Still alive when the error is raised on the next line, so whether it is destroyed
        // depends only on how the routine leaves the gateway.
        const Counted held;
        mexErrMsgTxt("stop");
    };
    for (const ErrorMode mode : MODES) {
        destructorsRun = 0;
        EXPECT_TRUE(embedded::call(holding, 1, {}, mode).failed);
        // An exception unwinds the gateway's frame and destroys held, giving 1; a long jump leaves
        // the frame without running the destructor, giving 0.
        EXPECT_EQ(destructorsRun, mode == ErrorMode::Exception ? 1 : 0);
    }
}

TEST(EmbeddedHost, DiscardsResultsAndReclaimsBlocksAfterAnError)
{
    const embedded::Gateway failLate = [](int, mxArray* plhs[], int, const mxArray*[]) {
        // The slot is already filled when the error comes, so the empty outputs checked below show
        // that a failed call hands out nothing, while the array still counts as created.
        plhs[0] = mxCreateDoubleMatrix(3, 1, mxREAL);
        mxMalloc(16);
        mexErrMsgIdAndTxt("mod:late", "late");
    };
    for (const ErrorMode mode : MODES) {
        const Outcome outcome = embedded::call(failLate, 1, {}, mode);
        EXPECT_TRUE(outcome.failed);
        EXPECT_TRUE(outcome.outputs.empty());
        EXPECT_EQ(outcome.arraysCreated, 1);
        EXPECT_EQ(outcome.blocksAllocated, 1);
        // The error ends the gateway before anything frees the block, so it is counted as left.
        EXPECT_EQ(outcome.blocksLeft, 1);
    }
}

TEST(EmbeddedHost, ReportsAGatewayThatSwallowsTheErrorOrThrowsItsOwn)
{
    // No mode is passed to this call. The catch can only take effect where the error routine
    // throws, so the test relies on that being the default.
    const embedded::Gateway swallow = [](int, mxArray*[], int, const mxArray*[]) {
        try {
            mexErrMsgTxt("caught");
        } catch (...) {
        }
    };
    const embedded::Gateway escape = [](int, mxArray*[], int, const mxArray*[]) {
        throw std::runtime_error("own failure");
    };
    EXPECT_TRUE(hasFault(embedded::call(swallow, 1, {}), "carried on after the error routine"));
    // The fault carries the exception's own message after the colon, so the text given to
    // runtime_error must match the end of this string.
    EXPECT_TRUE(hasFault(embedded::call(escape, 1, {}),
                         "a C++ exception escaped mexFunction: own failure"));
}

TEST(EmbeddedHost, ReportsMisusedSlotsAndLeftovers)
{
    // An input belongs to the caller, so its pointer in an output slot does not count as an array
    // of this call.
    const embedded::Gateway returnsInput = [](int, mxArray* plhs[], int, const mxArray* prhs[]) {
        plhs[0] = const_cast<mxArray*>(prhs[0]);
    };
    // One array can go out through one slot only: slot 1 takes it, and slot 2 is reported as
    // holding none.
    const embedded::Gateway storesTwice = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
    };
    const embedded::Gateway leavesStray = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxCreateDoubleMatrix(1, 1, mxREAL);
        mxMalloc(8);
    };
    const Array input = embedded::doubleScalar(1);
    EXPECT_TRUE(hasFault(embedded::call(returnsInput, 1, {input}), "output slot 1 holds no array"));
    EXPECT_TRUE(hasFault(embedded::call(storesTwice, 2, {}), "output slot 2 holds no array"));
    const Outcome stray = embedded::call(leavesStray, 1, {});
    // Leftovers are counted rather than reported as faults, so a test that cares about them has to
    // check strayArrays and blocksLeft itself.
    EXPECT_TRUE(stray.faults.empty());
    EXPECT_EQ(stray.strayArrays, 1);
    EXPECT_EQ(stray.blocksLeft, 1);
}

TEST(EmbeddedHost, ReportsChangedInputsTypedReadsAndBadFrees)
{
    // mxGetData gives a writable pointer even for a const array, so the compiler does not stop
    // this write; the host has to notice that -1 became 5.
    const embedded::Gateway changesInput = [](int, mxArray*[], int, const mxArray* prhs[]) {
        static_cast<std::int32_t*>(mxGetData(prhs[0]))[1] = 5;
    };
    // The call alone is the misuse. The pointer is never read through, so the fault must come from
    // the element type.
    const embedded::Gateway readsIntAsDouble = [](int, mxArray*[], int, const mxArray* prhs[]) {
        (void)mxGetPr(prhs[0]);
    };
    const embedded::Gateway freesTwice = [](int, mxArray*[], int, const mxArray*[]) {
        void* block = mxMalloc(4);
        mxFree(block);
        mxFree(block);
    };
    const Array list = embedded::int32Column({1, -1});
    EXPECT_TRUE(hasFault(embedded::call(changesInput, 1, {list}), "the data of input 1 changed"));
    EXPECT_TRUE(hasFault(embedded::call(readsIntAsDouble, 1, {list}), "mxGetPr on a int32 array"));
    EXPECT_TRUE(hasFault(embedded::call(freesTwice, 1, {}), "mxFree of a pointer"));
}

TEST(EmbeddedHost, ReportsWritesOutsideArraysAndBlocks)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the guards are poisoned: AddressSanitizer stops such a write itself";
    const embedded::Gateway pastResult = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = int32Matrix(2, 1);
        // Two elements have indexes 0 and 1, so index 2 is the first place past the data.
        static_cast<std::int32_t*>(mxGetData(plhs[0]))[2] = -1;
    };
    const embedded::Gateway beforeBlock = [](int, mxArray*[], int, const mxArray*[]) {
        auto* block = static_cast<char*>(mxMalloc(4));
        // The byte just before the block, so the guard has to cover the front as well as the end.
        block[-1] = 1;
        mxFree(block);
    };
    const embedded::Gateway pastInput = [](int, mxArray*[], int, const mxArray* prhs[]) {
        mxGetPr(prhs[0])[1] = 1.0;
    };
    const embedded::Gateway intoEmpty = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = int32Matrix(0, 1);
        // An array without elements has no valid index, so even index 0 is outside. The test needs
        // mxGetData to give a pointer that can be written through here.
        static_cast<std::int32_t*>(mxGetData(plhs[0]))[0] = -1;
    };
    const Array input = embedded::doubleScalar(1);
    EXPECT_TRUE(hasFault(embedded::call(pastResult, 1, {}), "outside the data of created array 1"));
    EXPECT_TRUE(hasFault(embedded::call(beforeBlock, 1, {}), "outside an mxMalloc block"));
    EXPECT_TRUE(hasFault(embedded::call(pastInput, 1, {input}), "outside the data of input 1"));
    EXPECT_TRUE(hasFault(embedded::call(intoEmpty, 1, {}), "outside the data of created array 1"));
}

TEST(EmbeddedHost, ThirtyTwoBitCreatorsRefuseNegativeDimensions)
{
    const embedded::Gateway negative = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateDoubleMatrix_700(-2, 3, mxREAL);
    };
    const Outcome outcome = embedded::call(negative, 1, {});
    EXPECT_TRUE(hasFault(outcome, "negative dimension"));
    ASSERT_EQ(outcome.outputs.size(), 1u);
    // The fault does not end the call: the negative row count becomes 0, the 3 columns are kept,
    // and the array still goes out through its slot.
    EXPECT_EQ(outcome.outputs[0].dims(), (std::vector<std::size_t>{0, 3}));
}

// Cells: a created cell takes over created arrays and goes out with them;
// an input cell's elements are read, never changed.
TEST(EmbeddedHost, CellsOwnTheArraysSetIntoThem)
{
    const embedded::Gateway wrap = [](int, mxArray* plhs[], int, const mxArray* prhs[]) {
        mxArray* cell = mxCreateCellMatrix(1, 2);
        const mxArray* element = mxGetCell(prhs[0], 1);
        mxArray* copy = mxCreateDoubleMatrix(1, mxGetN(element), mxREAL);
        // Element 0 of the input was given as an empty Array and must read as null, which adds 1:
        // 5 + 1 = 6. The other two values of the copy stay 0, hence {6, 0, 0} below.
        mxGetPr(copy)[0] = mxGetPr(element)[0] + (mxGetCell(prhs[0], 0) == nullptr ? 1 : 0);
        // From here the cell owns copy, so copy needs no slot of its own and is not left over as a
        // stray.
        mxSetCell(cell, 1, copy);
        plhs[0] = cell;
    };
    const Array input = embedded::cellArray(1, 2, embedded::inputs(Array(), embedded::doubles(1, 3, {5, 6, 7})));
    const Outcome outcome = embedded::call(wrap, 1, {input});
    ASSERT_TRUE(cleanSuccess(outcome));
    EXPECT_EQ(outcome.arraysCreated, 2);
    const Array& cell = outcome.outputs[0];
    ASSERT_EQ(cell.elementClass(), ElementClass::Cell);
    // Element 0 of the created cell was never set, so it comes back as no array.
    EXPECT_FALSE(cell.cell(0));
    EXPECT_EQ(cell.cell(1).values<double>(), (std::vector<double>{6, 0, 0}));
}

TEST(EmbeddedHost, CatchesMisusedCells)
{
    const embedded::Gateway intoInput = [](int, mxArray*[], int, const mxArray* prhs[]) {
        mxSetCell(const_cast<mxArray*>(prhs[0]), 0, mxCreateDoubleMatrix(1, 1, mxREAL));
    };
    const embedded::Gateway inputElement = [](int, mxArray* plhs[], int, const mxArray* prhs[]) {
        plhs[0] = mxCreateCellMatrix(1, 1);
        mxSetCell(plhs[0], 0, mxGetCell(prhs[0], 0));
    };
    // The first mxSetCell gives value to the cell. The second is then refused with the same fault
    // as an array from elsewhere, because value is no longer free to be given away.
    const embedded::Gateway twice = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateCellMatrix(1, 2);
        mxArray* value = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxSetCell(plhs[0], 0, value);
        mxSetCell(plhs[0], 1, value);
    };
    // Setting the array into the cell takes it away from slot 2, so the fault names the slot and
    // not the mxSetCell call.
    const embedded::Gateway inSlotToo = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateCellMatrix(1, 1);
        plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxSetCell(plhs[0], 0, plhs[1]);
    };
    const embedded::Gateway beyond = [](int, mxArray*[], int, const mxArray* prhs[]) { mxGetCell(prhs[0], 1); };
    const embedded::Gateway negative = [](int, mxArray*[], int, const mxArray* prhs[]) { mxGetCell_700(prhs[0], -1); };
    const embedded::Gateway notCell = [](int, mxArray*[], int, const mxArray* prhs[]) {
        mxGetCell(mxGetCell(prhs[0], 0), 0);
    };
    // The comparison of inputs has to reach into cells: the element goes from 1 to 2, and the
    // fault names the input that holds it.
    const embedded::Gateway changeElement = [](int, mxArray*[], int, const mxArray* prhs[]) {
        mxGetPr(mxGetCell(prhs[0], 0))[0] = 2.0;
    };
    const embedded::Gateway pastElement = [](int, mxArray*[], int, const mxArray* prhs[]) {
        mxGetPr(mxGetCell(prhs[0], 0))[1] = 2.0;
    };
    // The cell is created first and value second, yet the fault expected below names array 1, the
    // cell that holds the element.
    const embedded::Gateway pastCreatedElement = [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateCellMatrix(1, 1);
        mxArray* value = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxSetCell(plhs[0], 0, value);
        mxGetPr(value)[1] = 1.0;
    };
    // The cell reaches no slot, so it is a stray together with its element; the array in slot 1 is
    // unrelated and keeps the output valid.
    const embedded::Gateway strayCell = [](int, mxArray* plhs[], int, const mxArray*[]) {
        mxSetCell(mxCreateCellMatrix(1, 1), 0, mxCreateDoubleMatrix(1, 1, mxREAL));
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    };
    const auto input = [] { return embedded::cellArray(1, 1, embedded::inputs(embedded::doubleScalar(1))); };
    const struct {
        const char* name;
        embedded::Gateway gateway;
        int nlhs;
        const char* fault;
    } cases[] = {
        {"set into an input", intoInput, 1, "mxSetCell on an array not created in this call"},
        {"an input's element set", inputElement, 1, "mxSetCell of an array not created in this call"},
        {"one array set twice", twice, 1, "mxSetCell of an array not created in this call"},
        {"an array in a slot and a cell", inSlotToo, 2, "output slot 2 holds no array created in this call"},
        {"an index beyond the cell", beyond, 1, "mxGetCell with index 1 of a cell of 1 elements"},
        {"a negative index", negative, 1, "mxGetCell_700 with a negative index"},
        {"an element that is no cell", notCell, 1, "mxGetCell on a double array"},
        {"an input's element changed", changeElement, 1, "the data of input 1 changed"},
        // (AddressSanitizer stops these two itself: the guards are poisoned.)
        {"a write past an input's element", pastElement, 1, "outside the data of input 1"},
        {"a write past a created element", pastCreatedElement, 1, "outside the data of created array 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases are picked out by the word "outside" in the expected fault, so a new case that
        // writes out of bounds must have that word in its text to be left out too.
        if (ADDRESS_SANITIZER && std::string(c.fault).find("outside") != std::string::npos)
            continue;
        // Built anew for each case, since some of the gateways write into their input.
        const Array in = input();
        EXPECT_TRUE(hasFault(embedded::call(c.gateway, c.nlhs, {in}), c.fault));
    }
    const Outcome stray = embedded::call(strayCell, 1, {});
    EXPECT_TRUE(stray.faults.empty());
    EXPECT_EQ(stray.strayArrays, 1);  // the cell, which freed its element with it
    // The cell, its element and the array in the output slot.
    EXPECT_EQ(stray.arraysCreated, 3);
}

}  // namespace
