// The quorrin gateway in the embedded host: the refined list and its shape,
// the checks of the breakpoint list, and every error with its identifier.
#include "breakpoint.h"
#include "gateway_test_support.h"

using embedded::Array;
using embedded::ElementClass;
using embedded::Outcome;
using gateway_test::cleanSuccess;
using gateway_test::filledArray;
using gateway_test::inputs;
using gateway_test::int32Result;

namespace {

// The level changes between positions 2 and 3, counted from zero, so 3 is the first sample of the
// upper level and the place a breakpoint should end at. Six samples also fix the allowed entries
// in the error tests: 1 to 5, the count less one.
const std::vector<double> STEP = {0, 0, 0, 1, 1, 1};

Array step() { return embedded::doubleColumn(STEP); }
// The terminator is not added here. Callers write the -1 themselves, which lets a case leave it
// out or put further elements after it.
Array list(std::vector<std::int32_t> entries) { return embedded::int32Column(entries); }

TEST(QuorrinGateway, RefinesTheListIntoACountByOneColumn)
{
    // The cases hold arrays, which cannot be copied. They are therefore built in place in a plain
    // array and visited by reference; a std::vector filled from a braced list would have to copy
    // them.
    const struct {
        const char* name;
        Array signal, breakpoints;
        std::vector<std::int32_t> result;
    } cases[] = {
        {"breakpoint moved onto the step", step(), list({2, -1}), {3, -1, 0, 0, 0, 0}},
        {"no breakpoint", step(), embedded::int32Scalar(-1), {-1, 0, 0, 0, 0, 0}},
        {"row signal", embedded::doubles(1, 6, STEP), list({2, -1}), {3, -1, 0, 0, 0, 0}},
        {"2-by-3 signal", embedded::doubles(2, 3, STEP), list({4, -1}), {3, -1, 0, 0, 0, 0}},
        // Elements after the terminator are neither read nor checked.
        {"list longer than its entries", step(), list({2, -1, 99, -7, 0}), {3, -1, 0, 0, 0, 0}},
        {"a single sample", embedded::doubleScalar(5), embedded::int32Scalar(-1), {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = embedded::call(mexFunction, 1, {c.signal, c.breakpoints});
        // A failed ASSERT leaves the whole test, so outputs[0] is not touched after a call that
        // failed or gave no output.
        ASSERT_TRUE(cleanSuccess(outcome));
        ASSERT_EQ(outcome.outputs.size(), 1u);
        // The expected shape comes from the expected list, which is as long as the signal: six
        // samples give 6-by-1 and a single sample gives 1-by-1. The 1-by-6 and 2-by-3 signals also
        // expect 6-by-1, so the result does not take the shape of the signal.
        EXPECT_TRUE(int32Result(outcome.outputs[0], {c.result.size(), 1}, c.result));
        // The result is the one array made, and no buffer is taken beside it.
        EXPECT_EQ(outcome.arraysCreated, 1);
        EXPECT_EQ(outcome.blocksAllocated, 0);
    }
}

// Compares the gateway with a direct call of refineBreakpoints on the same data. It shows that
// signal, count and list arrive unchanged and that the result is handed back whole; the refined
// values themselves are taken as the library gives them.
TEST(QuorrinGateway, ReturnsTheLibraryResultForSeveralBreakpoints)
{
    const std::vector<double> signal = {0.5, 0.4, 0.6, 3.1, 2.9, 3.0, 3.2, -1.0, -0.8, -1.1, -0.9, -1.2};
    // With 12 samples the entries may run from 1 to 11, so this list uses both ends of the range.
    const std::vector<std::int32_t> breakpoints = {1, 4, 6, 8, 11, -1};
    // The zeros matter because the comparison covers all 12 elements, including those after the
    // terminator that the library call may leave as they are.
    std::vector<std::int32_t> expected(signal.size(), 0);
    refineBreakpoints(signal.data(), static_cast<std::int32_t>(signal.size()), breakpoints.data(),
                      expected.data());
    const Outcome outcome =
        embedded::call(mexFunction, 1, {embedded::doubleColumn(signal), list(breakpoints)});
    ASSERT_TRUE(cleanSuccess(outcome));
    EXPECT_TRUE(int32Result(outcome.outputs[0], {signal.size(), 1}, expected));
}

TEST(QuorrinGateway, StoresTheResultWithOrWithoutARequestedOutput)
{
    // A call that asks for nothing may still return its first output, which MATLAB then shows as
    // ans. Both counts must therefore give one filled output.
    for (const int nlhs : {0, 1}) {
        SCOPED_TRACE(nlhs);
        const Outcome outcome = embedded::call(mexFunction, nlhs, {step(), list({2, -1})});
        ASSERT_TRUE(cleanSuccess(outcome));
        ASSERT_EQ(outcome.outputs.size(), 1u);
        EXPECT_TRUE(int32Result(outcome.outputs[0], {6, 1}, {3, -1, 0, 0, 0, 0}));
    }
}

// Messages are compared character for character, so it counts that the first text ends in a full
// stop and the second does not.
constexpr const char* NARGIN = "2 inputs required.";
constexpr const char* NARGOUT = "Too many output arguments";

TEST(QuorrinGateway, CountChecksComeFirstInputsBeforeOutputs)
{
    // The order shows in the cases that break two rules. Three inputs with two outputs must report
    // the inputs, and two outputs with the arguments swapped must report the outputs, before any
    // class is looked at.
    gateway_test::expectErrors(mexFunction, {
        {"no input", 1, [] { return std::vector<Array>{}; }, "quorrin:nargin", NARGIN},
        {"one input", 0, [] { return inputs(step()); }, "quorrin:nargin", NARGIN},
        {"three inputs", 1, [] { return inputs(step(), list({2, -1}), step()); }, "quorrin:nargin", NARGIN},
        {"three inputs, two outputs", 2, [] { return inputs(step(), list({2, -1}), step()); },
         "quorrin:nargin", NARGIN},
        {"two outputs", 2, [] { return inputs(step(), list({2, -1})); }, "quorrin:nargout", NARGOUT},
        {"two outputs, bad arguments", 2, [] { return inputs(list({2, -1}), step()); },
         "quorrin:nargout", NARGOUT},
    });
}

TEST(QuorrinGateway, RefusesEveryArgumentOutsideItsDomain)
{
    constexpr const char* SIGNAL_CLASS = "signal (input 1) must be a real, non-sparse double array.";
    constexpr const char* SIGNAL_EMPTY = "signal (input 1) must have at least one element.";
    // RANGE belongs to an entry outside 1 to 5, ORDER to one inside it that does not exceed the
    // entry before. In {2, 6, -1} the 6 ascends but is out of range; in {3, 2, -1} the 2 is in
    // range but descends.
    constexpr const char* RANGE = "; entries must lie from 1 to 5.";
    constexpr const char* ORDER = "; entries must be strictly ascending, from 1 to 5.";
    // Each helper pairs the argument under test with a valid partner, so the expected error can
    // only come from that argument.
    const auto withList = [](std::vector<std::int32_t> entries) { return inputs(step(), list(std::move(entries))); };
    const auto withSignal = [](Array s) { return inputs(std::move(s), list({2, -1})); };
    const std::string element = "breakpoints (input 2) element ";
    // Element numbers in the messages count from 1, while the entries are positions counted from
    // zero. An ErrorCase keeps only a pointer to its text, so these strings must live until
    // expectErrors returns.
    const std::string range1 = element + "1 is 0" + RANGE;
    const std::string range2 = element + "2 is 6" + RANGE;
    const std::string order2 = element + "2 is 2" + ORDER;
    const std::string order3 = element + "3 is 3" + ORDER;
    // The side 46341 is the smallest whose square, 2147488281, exceeds 2147483647, so neither
    // dimension is too large by itself and only their product is. With one sample the range "from
    // 1 to 0" is empty, which makes every breakpoint an error.
    gateway_test::expectErrors(mexFunction, {
        {"single signal", 1, [=] { return withSignal(filledArray<float>(ElementClass::Single, {6, 1}, 1.0f)); },
         "quorrin:notDouble", SIGNAL_CLASS},
        {"uint8 signal", 1, [=] { return withSignal(filledArray<std::uint8_t>(ElementClass::Uint8, {6, 1}, 1)); },
         "quorrin:notDouble", SIGNAL_CLASS},
        {"complex signal", 1, [=] { return withSignal(filledArray<double>(ElementClass::Double, {6, 1}, 1.0, true)); },
         "quorrin:notDouble", SIGNAL_CLASS},
        {"sparse signal", 1, [=] { return withSignal(filledArray<double>(ElementClass::Double, {6, 1}, 1.0, false, true)); },
         "quorrin:notDouble", SIGNAL_CLASS},
        {"2^31 samples", 1, [=] { return withSignal(Array::withoutData(ElementClass::Double, {46341, 46341})); },
         "quorrin:tooLarge", "signal (input 1) has more than 2147483647 elements."},
        {"0-by-0 signal", 1, [=] { return withSignal(Array(ElementClass::Double, {0, 0})); },
         "quorrin:empty", SIGNAL_EMPTY},
        {"1-by-0 signal", 1, [=] { return withSignal(Array(ElementClass::Double, {1, 0})); },
         "quorrin:empty", SIGNAL_EMPTY},
        {"double list", 1, [] { return inputs(step(), embedded::doubleColumn({2, -1})); },
         "quorrin:notInt32", "breakpoints (input 2) must be a real int32 array."},
        {"list without terminator", 1, [=] { return withList({2, 4}); },
         "quorrin:noTerminator", "breakpoints (input 2) holds no terminator -1."},
        {"breakpoint 0", 1, [=] { return withList({0, -1}); }, "quorrin:badEntry", range1.c_str()},
        {"breakpoint at the count", 1, [=] { return withList({2, 6, -1}); }, "quorrin:badEntry", range2.c_str()},
        {"descending", 1, [=] { return withList({3, 2, -1}); }, "quorrin:badEntry", order2.c_str()},
        {"repeated", 1, [=] { return withList({1, 3, 3, -1}); }, "quorrin:badEntry", order3.c_str()},
        {"any breakpoint of one sample", 1, [] { return inputs(embedded::doubleScalar(5), list({1, -1})); },
         "quorrin:badEntry", "breakpoints (input 2) element 1 is 1; entries must lie from 1 to 0."},
        // Arguments are checked in input order.
        {"empty signal, bad list", 1, [] { return inputs(Array(ElementClass::Double, {0, 0}), embedded::doubleScalar(1)); },
         "quorrin:empty", SIGNAL_EMPTY},
    });
}

}  // namespace
