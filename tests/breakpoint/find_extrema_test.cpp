#include "test_support.h"

#include <utility>

namespace {

using namespace testsupport;

// Runs the finder into an array of exactly the room it may use (count - 1
// slots, 1 below count 2) followed by guard slots; checks the guards.
std::vector<std::int32_t> extremaOf(const std::vector<double>& statistic)
{
    const std::size_t room = statistic.size() >= 2 ? statistic.size() - 1 : 1;
    std::vector<std::int32_t> extrema(room + 4, GUARD);
    EXPECT_EQ(findExtrema(statistic.data(), static_cast<std::int32_t>(statistic.size()), extrema.data()), 0);
    const std::vector<std::int32_t> entries = entriesOf(extrema.data());
    EXPECT_LE(entries.size() + 1, room);
    EXPECT_EQ(extrema, guarded(listOf(entries), extrema.size())) << "written beyond the terminator";
    return entries;
}

TEST(FindExtrema, Table)
{
    struct Case {
        std::vector<double> statistic;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {{5}, {}},
        {{1, -1}, {}},
        {{0, 1, -1, 1, -1, 0}, {1, 2, 3, 4}},  // every inner position
        {{1, 3, 3, 1}, {1}},
        {{0, 3, 3, 3, 1, 0}, {1}},
        {{3, 3, 3, 1}, {}},      // run starts at position 0
        {{1, 3, 3, 3}, {}},      // run reaches the last position
        {{1, 3, 3}, {}},
        {{1, 3, 3, 5, 5, 2}, {3}},  // staircase: only the top step
        {{1, 5, 5, 3, 3, 1}, {1}},  // lower step entered from above
        {{0, 2, 2, -1}, {1}},
        {{0, -2, -2, -1, -1, 0}, {1}},
        {{0, -1, -1, -3}, {}},
        {{0, -3, -1, -1, -2}, {1}},
        {{1, 0, 1}, {}},
        {{-1, 0, -1}, {}},
        {{0, 0, 0}, {}},
        {{1, -0.0, 1}, {}},
        {{0, 0, 0.5, 1, 0.5, 0}, {3}},
        {{0, 2, 2, 0, -2, -2, 0}, {1, 4}},
        // A NaN neighbour or centre matches no row.
        {{0, NaN, 0}, {}},
        {{0, 2, NaN, 2, 0}, {}},
        {{NaN, 2, 1, -3, NaN}, {}},
        {{0, Inf, 0, -Inf, 0}, {1, 3}},
        // A NaN hides the end of the run at 2..3; its marker stays pending
        // until the run at 9..10, entered from above, ends downward.
        {{0, 1, 3, 3, NaN, 1, 4, 1, 5, 2, 2, 1, 0}, {6, 8, 2}},
        // A new run entered from below replaces the pending marker.
        {{0, 3, 3, NaN, 1, 2, 2, 1}, {5}},
        // Mirror image for negative runs.
        {{0, -1, -3, -3, NaN, -1, -4, -1, -5, -2, -2, -1, 0}, {6, 8, 2}},
        // A pending positive marker survives negative values and zeros.
        {{0, 3, 3, NaN, 0, -1, 0, 5, 2, 2, 1}, {5, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.statistic));
        EXPECT_EQ(extremaOf(c.statistic), c.expected);
    }
}

// Without NaN values: every maximal run of equal values (a single sample
// included) that lies strictly inside the array, positive and higher than
// both neighbours or negative and lower than both, reported at its start.
std::vector<std::int32_t> extremaByDefinition(const std::vector<double>& s)
{
    std::vector<std::int32_t> found;
    for (std::size_t start = 0; start < s.size();) {
        std::size_t end = start;
        while (end + 1 < s.size() && s[end + 1] == s[start])
            ++end;
        if (start >= 1 && end + 1 < s.size()) {
            const double v = s[start];
            if ((v > 0 && s[start - 1] < v && s[end + 1] < v) || (v < 0 && s[start - 1] > v && s[end + 1] > v))
                found.push_back(static_cast<std::int32_t>(start));
        }
        start = end + 1;
    }
    return found;
}

// The rows of the finder's case table, one position at a time: the
// reference for data with NaN values, where no simpler definition holds.
std::vector<std::int32_t> extremaByTable(const std::vector<double>& s)
{
    std::vector<std::int32_t> found;
    std::int64_t top = -1;
    std::int64_t bottom = -1;
    for (std::size_t j = 1; j + 1 < s.size(); ++j) {
        const double c = s[j], p = s[j - 1], q = s[j + 1];
        const auto at = static_cast<std::int32_t>(j);
        if (c > 0 && p < c && q < c)
            found.push_back(at);
        else if (c > 0 && p < c && q == c)
            top = j;
        else if (c > 0 && p == c && q < c && top != -1)
            found.push_back(static_cast<std::int32_t>(std::exchange(top, -1)));
        else if (c > 0 && p == c && q > c)
            top = -1;
        else if (c < 0 && p > c && q > c)
            found.push_back(at);
        else if (c < 0 && p > c && q == c)
            bottom = j;
        else if (c < 0 && p == c && q > c && bottom != -1)
            found.push_back(static_cast<std::int32_t>(std::exchange(bottom, -1)));
        else if (c < 0 && p == c && q < c)
            bottom = -1;
    }
    return found;
}

// Statistics short and long, with long strictly monotone stretches, ties
// and plateaus, zeros of both signs and infinities; NaN values on request.
std::vector<double> randomStatistic(Random& random, bool withNaN)
{
    const std::int32_t count = random.chance(0.5) ? random.integer(1, 40) : random.integer(41, 400);
    std::vector<double> s;
    if (random.chance(0.3)) {
        s = random.integers(count, -3, 3);
    } else {
        s.resize(count);
        const double repeat = random.chance(0.5) ? 0.0 : random.real(0.0, 0.2);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = i > 0 && random.chance(repeat) ? s[i - 1] : random.real(-1.0, 1.0);
    }
    for (double& v : s) {
        if (random.chance(0.01))
            v = random.chance(0.5) ? Inf : -Inf;
        else if (random.chance(0.01))
            v = random.chance(0.5) ? 0.0 : -0.0;
        else if (withNaN && random.chance(0.01))
            v = NaN;
    }
    return s;
}

TEST(FindExtrema, MatchesTheDefinitionOnNaNFreeData)
{
    Random random(4242);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::vector<double> statistic = randomStatistic(random, false);
        SCOPED_TRACE(::testing::PrintToString(statistic));
        ASSERT_EQ(extremaOf(statistic), extremaByDefinition(statistic));
    }
}

TEST(FindExtrema, MatchesTheCaseTableWithNaN)
{
    Random random(4243);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::vector<double> statistic = randomStatistic(random, true);
        SCOPED_TRACE(::testing::PrintToString(statistic));
        ASSERT_EQ(extremaOf(statistic), extremaByTable(statistic));
    }
}

}  // namespace
