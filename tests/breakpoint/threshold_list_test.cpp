/*
 * Checks that thresholdList filters a LIST_END-terminated list of positions in place, keeping
 * those whose statistic reaches the threshold in either direction. Each case pairs a threshold and
 * a starting array with the array expected afterwards, and both tests pass their cases through one
 * helper. Kept entries move to the front in order and a terminator follows them, while later slots
 * keep their old contents.
 */
#include "test_support.h"

namespace {

using namespace testsupport;

struct Case {
    double threshold;
    std::vector<std::int32_t> array;     // the list and whatever follows it
    // Includes the stale slots past the new terminator, so a stray write there fails the case too.
    std::vector<std::int32_t> expected;  // the whole array afterwards
};

void check(const std::vector<double>& statistic, const Case& c)
{
    SCOPED_TRACE("threshold " + describe(c.threshold) + ", array " + ::testing::PrintToString(c.array));
    // The call edits its list, so it works on a copy and the const case stays intact.
    std::vector<std::int32_t> array = c.array;
    EXPECT_EQ(thresholdList(statistic.data(), c.threshold, array.data()), 0);
    EXPECT_EQ(array, c.expected);
}

TEST(ThresholdList, KeepsEntriesOfLargeMagnitudeInPlace)
{
    const std::vector<double> statistic{0, 3, -0.5, -4, 0.2, 5, 0.1, -2, 0, 1.5};
    const std::vector<std::int32_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, LIST_END};
    // Entries after a terminator would read far outside the statistic.
    const std::int32_t far = 2000000000;
    // With threshold 4, only positions 3 (-4) and 5 (5) pass: they fill slots 0 and 1, LIST_END
    // takes slot 2, and 7, 9 and the old terminator remain.
    const Case cases[] = {
        // Both ends included: -2 <= -2 passes, 1.5 fails; the old terminator stays.
        {2, {1, 3, 5, 7, 9, LIST_END}, {1, 3, 5, 7, LIST_END, LIST_END}},
        {4, {1, 3, 5, 7, 9, LIST_END}, {3, 5, LIST_END, 7, 9, LIST_END}},
        {0, all, all},
        {-0.0, all, all},
        {-1, all, all},
        {-Inf, all, all},
        {Inf, all, {LIST_END, 1, 2, 3, 4, 5, 6, 7, 8, 9, LIST_END}},
        {NaN, {1, 3, 5, LIST_END}, {LIST_END, 3, 5, LIST_END}},
        {0.2, {9, 4, 6, 2, 4, LIST_END}, {9, 4, 2, 4, LIST_END, LIST_END}},  // order kept, duplicates alike
        {2, {LIST_END, far, -7}, {LIST_END, far, -7}},
        {4, {3, LIST_END, far, -7}, {3, LIST_END, far, -7}},
        {5, {3, LIST_END, far, -7}, {LIST_END, LIST_END, far, -7}},
    };
    for (const Case& c : cases)
        check(statistic, c);
}

// A NaN statistic fails even against -Inf, and a NaN threshold keeps nothing; infinities of either
// sign pass every other threshold, Inf included.
TEST(ThresholdList, NonFiniteValuesAndThresholds)
{
    // positions:                   0    1    2     3    4     5
    const std::vector<double> statistic{NaN, Inf, -Inf, 0.0, -0.0, 7};
    const std::vector<std::int32_t> all{0, 1, 2, 3, 4, 5, LIST_END};
    // Finite but far above 7, so only the two infinite positions pass.
    const double huge = 1.7e308;
    const Case cases[] = {
        {0, all, {1, 2, 3, 4, 5, LIST_END, LIST_END}},
        {-0.0, all, {1, 2, 3, 4, 5, LIST_END, LIST_END}},
        {-Inf, all, {1, 2, 3, 4, 5, LIST_END, LIST_END}},
        {7, all, {1, 2, 5, LIST_END, 4, 5, LIST_END}},
        {huge, all, {1, 2, LIST_END, 3, 4, 5, LIST_END}},
        {Inf, all, {1, 2, LIST_END, 3, 4, 5, LIST_END}},
        {NaN, all, {LIST_END, 1, 2, 3, 4, 5, LIST_END}},
    };
    for (const Case& c : cases)
        check(statistic, c);
}

}  // namespace
