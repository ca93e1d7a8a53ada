#include "test_support.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace testsupport;

struct Merge {
    int status;
    std::vector<std::int32_t> slots;  // the `count` slots and guards after them
};

Merge merge(const std::vector<std::int32_t>& primary, const std::vector<std::int32_t>& secondary,
            std::int32_t tolerance, std::int32_t count)
{
    const std::vector<std::int32_t> primaryBefore = primary;
    const std::vector<std::int32_t> secondaryBefore = secondary;
    Merge m{0, std::vector<std::int32_t>(static_cast<std::size_t>(count) + 3, GUARD)};
    m.status = mergeLists(primary.data(), secondary.data(), tolerance, count, m.slots.data());
    EXPECT_EQ(primary, primaryBefore);
    EXPECT_EQ(secondary, secondaryBefore);
    return m;
}

// With the room the result needs, or more, the routine succeeds and writes
// nothing after the terminator; with any less it reports STATUS_NO_ROOM and
// leaves every slot from `count` on untouched, the slots below holding at
// most a leading part of the result.
void checkMerge(const std::vector<std::int32_t>& primaryEntries, const std::vector<std::int32_t>& secondaryEntries,
                std::int32_t tolerance, const std::vector<std::int32_t>& expectedEntries)
{
    const std::vector<std::int32_t> primary = listOf(primaryEntries);
    const std::vector<std::int32_t> secondary = listOf(secondaryEntries);
    const std::vector<std::int32_t> expected = listOf(expectedEntries);
    const auto needed = static_cast<std::int32_t>(expected.size());

    for (const std::int32_t count : {needed, needed + 2}) {
        const Merge fits = merge(primary, secondary, tolerance, count);
        EXPECT_EQ(fits.status, 0);
        EXPECT_EQ(fits.slots, guarded(expected, fits.slots.size())) << "count " << count;
    }

    for (std::int32_t count = 0; count < needed; ++count) {
        SCOPED_TRACE("count " + std::to_string(count));
        const Merge tight = merge(primary, secondary, tolerance, count);
        EXPECT_EQ(tight.status, STATUS_NO_ROOM);
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_TRUE(tight.slots[i] == expected[i] || tight.slots[i] == GUARD) << "slot " << i;
        for (std::size_t i = count; i < tight.slots.size(); ++i)
            EXPECT_EQ(tight.slots[i], GUARD) << "slot " << i;
    }
}

struct Case {
    std::vector<std::int32_t> primary;
    std::vector<std::int32_t> secondary;
    std::int32_t tolerance;
    std::vector<std::int32_t> expected;
};

void checkAll(std::span<const Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE("primary " + ::testing::PrintToString(c.primary) + ", secondary " +
                     ::testing::PrintToString(c.secondary) + ", tolerance " + std::to_string(c.tolerance));
        checkMerge(c.primary, c.secondary, c.tolerance, c.expected);
    }
}

TEST(MergeLists, Table)
{
    const std::vector<std::int32_t> around10{7, 8, 9, 10, 11, 12, 13};
    const Case cases[] = {
        {{10, 20, 30}, {5, 9, 10, 11, 12, 19, 25, 31, 40}, 1, {5, 10, 12, 20, 25, 30, 40}},
        {{}, {}, 3, {}},
        {{}, {4, 8}, 3, {4, 8}},
        {{4, 8}, {}, 3, {4, 8}},
        // Window ends belong to the window.
        {{10}, around10, 2, {7, 10, 13}},
        {{10}, around10, 0, {7, 8, 9, 10, 11, 12, 13}},
        {{10}, {10, 10, 10}, 0, {10}},
        {{10, 10}, {10}, 0, {10, 10}},
        // A negative tolerance empties every window; a secondary entry goes
        // first only when at least |tolerance| below the primary one.
        {{10}, {9}, -2, {10, 9}},
        {{10}, {8, 12}, -2, {8, 10, 12}},
        {{10}, around10, -2, {7, 8, 10, 9, 10, 11, 12, 13}},
        // Unordered lists go through the same single pass.
        {{20, 10}, {5, 15, 25}, 2, {5, 15, 20, 10, 25}},
        {{5}, {100, 5}, 0, {5, 100, 5}},
        // A secondary entry is judged against the current primary entry
        // only: 6 lies in the window of 5 but goes in before 10.
        {{10, 5}, {4, 6}, 1, {4, 6, 10, 5}},
    };
    checkAll(cases);
}

// Window bounds a - tolerance and a + tolerance are the true values even
// where they leave the int32 range.
TEST(MergeLists, ToleranceAtTheEndsOfTheIntRange)
{
    const std::int32_t top = INT32_MAX - 1;  // the largest position
    const Case cases[] = {
        {{0}, {top}, INT32_MAX, {0}},
        {{top}, {0, 5, top - 1}, INT32_MAX, {top}},
        {{5, top}, {1, 10, top - 6}, INT32_MAX, {5, top}},
        {{top}, {top - 2, top - 1}, 2, {top}},
        {{top}, {top - 3, top - 1}, 2, {top - 3, top}},
        {{top}, {top - 1}, 1, {top}},
        {{top}, {top}, 0, {top}},
        // Negative extremes: nothing is dropped and nothing goes first.
        {{0, 10}, {3, 20}, INT32_MIN, {0, 10, 3, 20}},
        {{top}, {0, top}, INT32_MIN, {top, 0, top}},
        {{top}, {0, top}, INT32_MIN + 1, {top, 0, top}},
        {{0}, {0, top}, -top, {0, 0, top}},
        // a - tolerance above INT32_MAX, a + tolerance small: 3 goes first.
        {{top}, {3, 10}, -(top - 5), {3, top, 10}},
    };
    checkAll(cases);
}

// For ascending lists and a tolerance of 0 or more the result is every
// primary entry and every secondary entry farther than the tolerance from
// all primary entries, in ascending order. A negative tolerance keeps every
// entry of both lists.
TEST(MergeLists, MatchesTheSetDefinition)
{
    Random random(913);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::int32_t high = random.integer(0, 60);
        const std::vector<std::int32_t> primary = random.ascendingList(0, high);
        const std::vector<std::int32_t> secondary = random.ascendingList(0, high);
        const std::int32_t tolerance = random.chance(0.05) ? random.integer(INT32_MIN, INT32_MAX)
                                                            : random.integer(-4, 6);
        SCOPED_TRACE("primary " + ::testing::PrintToString(primary) + ", secondary " +
                     ::testing::PrintToString(secondary) + ", tolerance " + std::to_string(tolerance));

        const std::vector<std::int32_t> p = entriesOf(primary.data());
        const std::vector<std::int32_t> s = entriesOf(secondary.data());
        std::vector<std::int32_t> expected = p;
        for (const std::int32_t b : s) {
            const bool near = std::any_of(p.begin(), p.end(), [&](std::int32_t a) {
                return std::abs(std::int64_t{b} - a) <= std::int64_t{tolerance};
            });
            if (!near)
                expected.push_back(b);
        }
        const auto count = static_cast<std::int32_t>(expected.size() + 1);
        const Merge m = merge(primary, secondary, tolerance, count);
        ASSERT_EQ(m.status, 0);
        ASSERT_EQ(m.slots, guarded(listOf(entriesOf(m.slots.data())), m.slots.size()));
        std::vector<std::int32_t> result = entriesOf(m.slots.data());
        std::sort(expected.begin(), expected.end());
        if (tolerance < 0)
            std::sort(result.begin(), result.end());  // the order then follows the gaps
        ASSERT_EQ(result, expected);
    }
}

}  // namespace
