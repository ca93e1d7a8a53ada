// The velmora gateway in the embedded host: arguments, results and their
// shapes, output slots, and every error with its identifier.
#include "breakpoint.h"
#include "gateway_test_support.h"

#include <cmath>
#include <limits>

using embedded::Array;
using embedded::ElementClass;
using embedded::Outcome;
using gateway_test::cleanSuccess;
using gateway_test::filledArray;
using gateway_test::inputs;
using gateway_test::sameBits;

namespace {

// The cases below lean on this length of twelve: windows 12 and 13 sit at and past the end of the
// signal, the shapes 3-by-4 and 2-by-3-by-2 hold exactly 12 elements, and the error text for short
// weights quotes 12. Changing one list means changing the other and those cases too.
const std::vector<double> SIGNAL = {0.5, 0.4, 0.6, 3.1, 2.9, 3.0, 3.2, -1.0, -0.8, -1.1, -0.9, -1.2};
const std::vector<double> WEIGHTS = {1.0, 2.0, 0.5, 1.0, 1.5, 1.0, 3.0, 1.0, 0.25, 1.0, 2.0, 1.0};

// Both vectors are as long as the signal. The extrema form a list inside theirs: zero-based
// positions, then LIST_END, then zeros.
struct Results {
    std::vector<double> statistic;
    std::vector<std::int32_t> extrema;
};

// The library run on buffers as the host would hand them: zero-filled.
Results fromLibrary(const std::vector<double>& signal, std::int32_t window, const double* weights)
{
    const auto count = static_cast<std::int32_t>(signal.size());
    // The list has one slot per sample, so its terminator has to fit within that length. Whatever
    // the library leaves unwritten stays 0, which lets callers compare whole vectors and not just
    // the used part.
    Results r{std::vector<double>(signal.size(), 0.0), std::vector<std::int32_t>(signal.size(), 0)};
    // The statistic must be complete before findExtrema reads it. Null weights stand for the
    // unweighted call, the counterpart of leaving out the third gateway input.
    stepStatistic(signal.data(), weights, count, window, r.statistic.data());
    findExtrema(r.statistic.data(), count, r.extrema.data());
    return r;
}

// Both results of a two-output call, checked for class and column shape.
Results resultsOf(const Outcome& outcome, std::size_t count)
{
    EXPECT_TRUE(cleanSuccess(outcome));
    // A fatal gtest assertion needs a void function, so a missing result is recorded with
    // ADD_FAILURE, and the early return keeps the reads below off outputs that do not exist.
    if (outcome.outputs.size() != 2 || !outcome.outputs[0] || !outcome.outputs[1]) {
        ADD_FAILURE() << "two results expected";
        return {};
    }
    const Array& statistic = outcome.outputs[0];
    const Array& extrema = outcome.outputs[1];
    EXPECT_EQ(statistic.elementClass(), ElementClass::Double);
    EXPECT_FALSE(statistic.isComplex());
    EXPECT_EQ(extrema.elementClass(), ElementClass::Int32);
    // The shape is count-by-1 whatever the input's shape; for an empty signal that is 0-by-1, even
    // when 0-by-5 went in.
    const std::vector<std::size_t> column = {count, 1};
    EXPECT_EQ(statistic.dims(), column);
    EXPECT_EQ(extrema.dims(), column);
    return {statistic.values<double>(), extrema.values<std::int32_t>()};
}

// Finds the first LIST_END and requires zeros behind it. In {3, -1, 0, 0} the 3 passes unchecked,
// -1 sets the flag and the two zeros are compared; a second -1 would fail like any other nonzero
// value. The flag is updated after the comparison, so the terminator itself is not held against 0.
// An empty list needs no terminator.
void expectZerosAfterTerminator(const std::vector<std::int32_t>& list)
{
    bool ended = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (ended) {
            EXPECT_EQ(list[i], 0) << "element " << i;
        }
        ended = ended || list[i] == LIST_END;
    }
    EXPECT_TRUE(ended || list.empty()) << "no terminator";
}

TEST(VelmoraGateway, KnownStepGivesItsStatisticAndExtremum)
{
    // With window 2, the middle values equal the mean of two samples from i on minus the mean of
    // the two before i: element 2 gives (0 + 1) / 2 - 0 = 0.5, element 3 gives 1 - 0 = 1, element
    // 4 gives 1 - (0 + 1) / 2 = 0.5. These fractions are exact in binary, so comparing bits is
    // sound.
    const Array signal = embedded::doubleColumn({0, 0, 0, 1, 1, 1});
    const Results r = resultsOf(embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(2)}), 6);
    EXPECT_TRUE(sameBits(r.statistic, {0, 0, 0.5, 1, 0.5, 0}));
    // The peak is at zero-based index 3, the first sample of the upper level; a one-based list
    // would hold 4.
    EXPECT_EQ(r.extrema, (std::vector<std::int32_t>{3, -1, 0, 0, 0, 0}));
}

// The expected values come from the library itself, so this shows that the gateway passes signal,
// length, window and weights through correctly, not that the statistic is right. The step test
// above has the fixed numbers.
TEST(VelmoraGateway, ReturnsTheLibraryResultsForEveryWindow)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    const Array weights = embedded::doubleColumn(WEIGHTS);
    // 12 is the signal's length, 13 one more (the statistic stays all zero).
    for (const std::int32_t window : {0, 1, 2, 3, 5, 12, 13}) {
        for (const bool weighted : {false, true}) {
            SCOPED_TRACE("window " + std::to_string(window) + (weighted ? " weighted" : ""));
            const Array windowInput = embedded::doubleScalar(window);
            const Outcome outcome =
                weighted ? embedded::call(mexFunction, 2, {signal, windowInput, weights})
                         : embedded::call(mexFunction, 2, {signal, windowInput});
            const Results r = resultsOf(outcome, SIGNAL.size());
            const Results expected =
                fromLibrary(SIGNAL, window, weighted ? WEIGHTS.data() : nullptr);
            // Window 0 yields NaN, which is unequal to itself under ==, so the statistic is
            // compared by bits and not as vectors.
            EXPECT_TRUE(sameBits(r.statistic, expected.statistic));
            EXPECT_EQ(r.extrema, expected.extrema);
            expectZerosAfterTerminator(r.extrema);
        }
    }
}

TEST(VelmoraGateway, WindowLongerThanTheSignalLeavesZerosAndAnEmptyList)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    const Results r = resultsOf(embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(13)}),
                                SIGNAL.size());
    EXPECT_TRUE(sameBits(r.statistic, std::vector<double>(SIGNAL.size(), 0.0)));
    EXPECT_EQ(r.extrema[0], LIST_END);
    expectZerosAfterTerminator(r.extrema);
}

TEST(VelmoraGateway, TruncatesTheWindowTowardZero)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    // Rounding would turn 3.7 into 4, so that row tells it from truncation. The range applies to
    // the truncated value: -0.5 is accepted as 0, while -1 is refused in the domain test below. As
    // a double, 2147483647.9 stays below 2^31 and truncates to the largest int32.
    const struct {
        double given;
        std::int32_t used;
    } cases[] = {{3.7, 3}, {3.0, 3}, {0.5, 0}, {-0.5, 0}, {-0.0, 0}, {2147483647.9, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const Results r = resultsOf(
            embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(c.given)}), SIGNAL.size());
        const Results expected = fromLibrary(SIGNAL, c.used, nullptr);
        EXPECT_TRUE(sameBits(r.statistic, expected.statistic));
        EXPECT_EQ(r.extrema, expected.extrema);
    }
}

TEST(VelmoraGateway, WindowZeroGivesNaNAfterTheFirstValueAndNoExtrema)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    const Results r = resultsOf(embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(0.5)}),
                                SIGNAL.size());
    EXPECT_EQ(r.statistic[0], 0.0);
    for (std::size_t i = 1; i < r.statistic.size(); ++i)
        EXPECT_TRUE(std::isnan(r.statistic[i])) << i;
    EXPECT_EQ(r.extrema[0], LIST_END);
    expectZerosAfterTerminator(r.extrema);
}

TEST(VelmoraGateway, OneOrTwoSamplesHaveNoExtremum)
{
    // With one sample the list has a single slot and the terminator takes it, the tightest fit a
    // nonempty signal can have. With two samples the list must be {-1, 0}.
    for (const std::vector<double>& values : {std::vector<double>{4.0}, std::vector<double>{1.0, 5.0}}) {
        const Array signal = embedded::doubleColumn(values);
        const Results r = resultsOf(
            embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(1)}), values.size());
        EXPECT_EQ(r.statistic[0], 0.0);
        EXPECT_EQ(r.extrema[0], LIST_END);
        expectZerosAfterTerminator(r.extrema);
    }
}

TEST(VelmoraGateway, ResultsAreColumnsWhateverTheSignalShape)
{
    const Results expected = fromLibrary(SIGNAL, 2, nullptr);
    // Each shape multiplies out to 12 and the samples are copied in storage order, so the gateway
    // gets the same linear sequence every time.
    for (const std::vector<std::size_t>& dims : std::vector<std::vector<std::size_t>>{
             {12, 1}, {1, 12}, {3, 4}, {2, 3, 2}}) {
        SCOPED_TRACE(testing::PrintToString(dims));
        Array signal(ElementClass::Double, dims);
        std::copy(SIGNAL.begin(), SIGNAL.end(), signal.data<double>().begin());
        const Results r = resultsOf(embedded::call(mexFunction, 2, {signal, embedded::doubleScalar(2)}),
                                    SIGNAL.size());
        EXPECT_TRUE(sameBits(r.statistic, expected.statistic));
        EXPECT_EQ(r.extrema, expected.extrema);
    }
}

TEST(VelmoraGateway, CreatesTheExtremaOnlyWhenTheirSlotExists)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    const Array window = embedded::doubleScalar(3);
    const Results expected = fromLibrary(SIGNAL, 3, nullptr);
    // As in MATLAB, a call with nlhs 0 may still set the first output, so 0 and 1 both expect one
    // array, the statistic.
    for (const int nlhs : {0, 1, 2}) {
        SCOPED_TRACE(nlhs);
        const Outcome outcome = embedded::call(mexFunction, nlhs, {signal, window});
        // These checks are fatal, so a missing output ends the test before it is indexed.
        // resultsOf would not do here, as it demands two outputs.
        ASSERT_TRUE(cleanSuccess(outcome));
        ASSERT_EQ(outcome.outputs.size(), nlhs == 2 ? 2u : 1u);
        EXPECT_EQ(outcome.arraysCreated, nlhs == 2 ? 2 : 1);
        ASSERT_TRUE(outcome.outputs[0]);
        EXPECT_TRUE(sameBits(outcome.outputs[0].values<double>(), expected.statistic));
        if (nlhs == 2) {
            ASSERT_TRUE(outcome.outputs[1]);
            EXPECT_EQ(outcome.outputs[1].values<std::int32_t>(), expected.extrema);
        }
    }
}

TEST(VelmoraGateway, EmptySignalGivesEmptyColumnsAndWritesNothing)
{
    // Window 0 would have the library write element 0 of the statistic; an
    // extrema list would need a slot for its terminator.
    for (const std::vector<std::size_t>& dims :
         std::vector<std::vector<std::size_t>>{{0, 0}, {0, 5}, {1, 0}}) {
        for (const double window : {0.0, 3.0}) {
            for (const bool weighted : {false, true}) {
                SCOPED_TRACE(testing::PrintToString(dims) + " window " + std::to_string(window) +
                             (weighted ? " weighted" : ""));
                const Array signal(ElementClass::Double, dims);
                const Array windowInput = embedded::doubleScalar(window);
                // Empty weights are valid here, as 0 weights are enough for 0 samples; the same
                // array is refused for the 12-sample signal in the domain test below.
                const Array weights(ElementClass::Double, {0, 0});
                const Outcome outcome =
                    weighted ? embedded::call(mexFunction, 2, {signal, windowInput, weights})
                             : embedded::call(mexFunction, 2, {signal, windowInput});
                const Results r = resultsOf(outcome, 0);
                EXPECT_TRUE(r.statistic.empty());
                EXPECT_TRUE(r.extrema.empty());
            }
        }
    }
}

TEST(VelmoraGateway, UsesOnlyTheFirstWindowElementAndTheFirstWeights)
{
    const Array signal = embedded::doubleColumn(SIGNAL);
    // Using 99 would exceed the signal's length and leave the statistic zero, and -5 would be
    // refused, so either value would show if it were read.
    const Array window = embedded::doubleColumn({2.0, 99.0, -5.0});
    std::vector<double> longer = WEIGHTS;
    // Two surplus weights make 14 for 12 samples, and the array is a row, not a column: the length
    // rule is a minimum, and the shape plays no part.
    longer.insert(longer.end(), {1e300, -7.0});
    const Array weights = embedded::doubles(1, longer.size(), longer);
    const Results r = resultsOf(embedded::call(mexFunction, 2, {signal, window, weights}), SIGNAL.size());
    const Results expected = fromLibrary(SIGNAL, 2, WEIGHTS.data());
    EXPECT_TRUE(sameBits(r.statistic, expected.statistic));
    EXPECT_EQ(r.extrema, expected.extrema);
}

Array signal12() { return embedded::doubleColumn(SIGNAL); }
Array window2() { return embedded::doubleScalar(2); }
Array weights12() { return embedded::doubleColumn(WEIGHTS); }

constexpr const char* NARGIN = "2 or 3 inputs required.";
constexpr const char* NARGOUT = "Too many output arguments";
constexpr const char* WINDOW_RANGE =
    "window (input 2) must be finite and truncate to an integer from 0 to 2147483647.";

TEST(VelmoraGateway, CountChecksComeFirstInputsBeforeOutputs)
{
    // A row holds the case name, the number of outputs asked for, a function making the inputs,
    // the identifier and the message. Rows with two faults fix the precedence: four inputs with
    // three outputs must report nargin, and three outputs with int32 arguments must report
    // nargout, so both counts are judged before the arguments' classes.
    gateway_test::expectErrors(mexFunction, {
        {"no input", 1, [] { return std::vector<Array>{}; }, "velmora:nargin", NARGIN},
        {"one input", 0, [] { return inputs(signal12()); }, "velmora:nargin", NARGIN},
        {"four inputs", 2, [] { return inputs(signal12(), window2(), weights12(), window2()); },
         "velmora:nargin", NARGIN},
        {"four inputs, three outputs", 3,
         [] { return inputs(signal12(), window2(), weights12(), window2()); }, "velmora:nargin",
         NARGIN},
        {"one bad input, three outputs", 3, [] { return inputs(embedded::int32Scalar(1)); },
         "velmora:nargin", NARGIN},
        {"three outputs", 3, [] { return inputs(signal12(), window2()); }, "velmora:nargout",
         NARGOUT},
        {"three outputs with weights", 3, [] { return inputs(signal12(), window2(), weights12()); },
         "velmora:nargout", NARGOUT},
        {"three outputs, bad arguments", 3,
         [] { return inputs(embedded::int32Scalar(1), embedded::int32Scalar(1)); },
         "velmora:nargout", NARGOUT},
    });
}

TEST(VelmoraGateway, RefusesEveryArgumentOutsideItsDomain)
{
    constexpr const char* SIGNAL_CLASS = "signal (input 1) must be a real, non-sparse double array.";
    constexpr const char* WINDOW_CLASS = "window (input 2) must be a real, non-sparse double array.";
    constexpr const char* WEIGHTS_CLASS =
        "weights (input 3) must be a real, non-sparse double array.";
    constexpr const char* TOO_LARGE = "signal (input 1) has more than 2147483647 elements.";
    constexpr const char* WINDOW_EMPTY = "window (input 2) must have at least one element.";
    constexpr const char* WEIGHTS_SHORT =
        "weights (input 3) must have at least as many elements as signal (12).";
    // The signal is valid here, so a refusal can come from the window alone. The rows use -1 and
    // 2147483648, the nearest whole numbers outside the range. NaN makes ordered comparisons
    // false, so a check written as w < 0 || w > max would let it pass, and converting it to int32
    // is undefined in C++.
    const auto withWindow = [](double w) { return inputs(signal12(), embedded::doubleScalar(w)); };
    // 2^31 doubles would take 16 GiB, so these inputs are given by class and dimensions alone, and
    // the refusal must come from the element count. 65536 * 32768 is 2^31, one above the int32
    // limit. 65536 * 65536 is 2^32, whose low 32 bits are 0, so a narrowed count would pass for an
    // empty signal. 2 * 1024 * 1048576 is 2^31 again, but the first two dimensions give just 2048,
    // so the third must be counted.
    const auto hugeSignal = [](std::vector<std::size_t> dims) {
        return inputs(Array::withoutData(ElementClass::Double, std::move(dims)), window2());
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In filledArray, the argument after the fill value marks the array complex and the next one
    // sparse. The row with 11 weights is one short of the 12 samples, the largest count that must
    // still fail.
    gateway_test::expectErrors(mexFunction, {
        {"single signal", 2, [] { return inputs(filledArray<float>(ElementClass::Single, {12, 1}, 1.0f), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"int32 signal", 2, [] { return inputs(embedded::int32Column({1, 2, 3}), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"logical signal", 2, [] { return inputs(filledArray<std::uint8_t>(ElementClass::Logical, {4, 1}, 1), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"char signal", 2, [] { return inputs(filledArray<char16_t>(ElementClass::Char, {1, 4}, u'a'), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"complex signal", 2, [] { return inputs(filledArray<double>(ElementClass::Double, {12, 1}, 1.0, true), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"sparse signal", 2, [] { return inputs(filledArray<double>(ElementClass::Double, {12, 1}, 1.0, false, true), window2()); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"2^31 samples", 2, [=] { return hugeSignal({65536, 32768}); }, "velmora:tooLarge", TOO_LARGE},
        {"2^32 samples (0 in 32 bits)", 2, [=] { return hugeSignal({65536, 65536}); },
         "velmora:tooLarge", TOO_LARGE},
        {"2^31 samples in three dimensions", 2, [=] { return hugeSignal({2, 1024, 1048576}); },
         "velmora:tooLarge", TOO_LARGE},
        {"int32 window", 2, [] { return inputs(signal12(), embedded::int32Scalar(2)); },
         "velmora:notDouble", WINDOW_CLASS},
        {"complex window", 1, [] { return inputs(signal12(), filledArray<double>(ElementClass::Double, {1, 1}, 2.0, true)); },
         "velmora:notDouble", WINDOW_CLASS},
        {"0-by-0 window", 2, [] { return inputs(signal12(), Array(ElementClass::Double, {0, 0})); },
         "velmora:empty", WINDOW_EMPTY},
        {"1-by-0 window", 0, [] { return inputs(signal12(), Array(ElementClass::Double, {1, 0})); },
         "velmora:empty", WINDOW_EMPTY},
        {"NaN window", 2, [=] { return withWindow(std::nan("")); }, "velmora:window", WINDOW_RANGE},
        {"infinite window", 2, [=] { return withWindow(inf); }, "velmora:window", WINDOW_RANGE},
        {"minus infinite window", 2, [=] { return withWindow(-inf); }, "velmora:window", WINDOW_RANGE},
        {"window -1", 2, [=] { return withWindow(-1.0); }, "velmora:window", WINDOW_RANGE},
        {"window -2.9", 2, [=] { return withWindow(-2.9); }, "velmora:window", WINDOW_RANGE},
        {"window 2^31", 2, [=] { return withWindow(2147483648.0); }, "velmora:window", WINDOW_RANGE},
        {"window 1e300", 2, [=] { return withWindow(1e300); }, "velmora:window", WINDOW_RANGE},
        {"single weights", 2, [] { return inputs(signal12(), window2(), filledArray<float>(ElementClass::Single, {12, 1}, 1.0f)); },
         "velmora:notDouble", WEIGHTS_CLASS},
        {"sparse weights", 2, [] { return inputs(signal12(), window2(), filledArray<double>(ElementClass::Double, {12, 1}, 1.0, false, true)); },
         "velmora:notDouble", WEIGHTS_CLASS},
        {"11 weights", 2, [] { return inputs(signal12(), window2(), embedded::doubleColumn(std::vector<double>(11, 1.0))); },
         "velmora:weights", WEIGHTS_SHORT},
        {"no weights", 2, [] { return inputs(signal12(), window2(), Array(ElementClass::Double, {0, 0})); },
         "velmora:weights", WEIGHTS_SHORT},
        // Arguments are checked in input order.
        {"bad signal and window", 2, [] { return inputs(embedded::int32Scalar(1), embedded::doubleScalar(std::nan(""))); },
         "velmora:notDouble", SIGNAL_CLASS},
        {"bad window and weights", 2, [] { return inputs(signal12(), embedded::doubleScalar(-3), Array(ElementClass::Double, {0, 0})); },
         "velmora:window", WINDOW_RANGE},
    });
}

}  // namespace
