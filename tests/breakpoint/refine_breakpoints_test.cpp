#include "test_support.h"

#include <cmath>

namespace {

using namespace testsupport;

// Refines into a guarded buffer; checks that the input list is unchanged and
// that nothing lands after the terminator.
std::vector<std::int32_t> refine(const std::vector<double>& signal, const std::vector<std::int32_t>& entries)
{
    const std::vector<std::int32_t> breakpoints = listOf(entries);
    std::vector<std::int32_t> refined(breakpoints.size() + 3, GUARD);
    EXPECT_EQ(refineBreakpoints(signal.empty() ? nullptr : signal.data(), static_cast<std::int32_t>(signal.size()),
                                breakpoints.data(), refined.data()),
              0);
    EXPECT_EQ(breakpoints, listOf(entries));
    const std::vector<std::int32_t> result = entriesOf(refined.data());
    EXPECT_EQ(refined, guarded(listOf(result), refined.size()));
    return result;
}

TEST(RefineBreakpoints, Table)
{
    // The one cost of candidate -1 below is the deviation of {0, v} around
    // its mean v / 2: exactly 2147483647.0 for v = 65536 - 2^-16, just below
    // it for the next smaller double. Candidate 0 costs 5e11.
    const double atCeiling = 65536.0 - 0x1p-16;
    const double belowCeiling = std::nextafter(atCeiling, 0.0);
    struct Case {
        const char* name;
        std::vector<double> signal;
        std::vector<std::int32_t> breakpoints;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {"empty list, signal never read", {}, {}, {}},
        {"worked example", {0, 0, 0, 1, 1, 1}, {2}, {3}},
        {"tie between -1 and 0 moves left", {0, 1, 2, 3, 4}, {3}, {2}},
        {"all zero", {0, 0, 0, 0, 0}, {2, 3}, {1, 2}},
        {"all zero, left length from the refined predecessor", {0, 0, 0, 0, 0, 0, 0, 0}, {3, 5}, {2, 4}},
        {"first at 1 never moves left", {0, 0, 0, 0, 0}, {1}, {1}},
        {"last at count - 1 may move left", {0, 0, 0, 0, 0}, {4}, {3}},
        {"last at count - 1 stays when 0 is cheapest", {0, 0, 0, 0, 1}, {4}, {4}},
        // Candidates -1 and 0 tie at 26.140000000000004; a +1 with an empty
        // right segment would cost the whole span, 26.14 after rounding.
        {"last at count - 1 never moves right", {-0.6, 0.1, 5.5, -0.6, 1.1, 1.1}, {5}, {4}},
        {"one before the next never moves right", {-0.6, 0.1, 5.5, -0.6, 1.1, 1.1, 7}, {5, 6}, {4, 6}},
        {"one sample on each side", {4, 9}, {1}, {1}},
        {"neighbours one apart, only candidate 0", {0, 5, 0, 5}, {1, 2, 3}, {1, 2, 3}},
        {"one apart, second stays when the first stays", {1, 1, 0, 0, 0, 0}, {2, 3}, {2, 3}},
        {"one apart, second follows the first left", {0, 0, 0, 0, 0, 0}, {2, 3}, {1, 2}},
        {"step one to the left", {0, 0, 0, 5, 5, 5, 5}, {4}, {3}},
        // 1 moves right to 2; 3, its left length now 1, moves right to 4; 6
        // then has left length 2 and moves left onto the step at 5.
        {"each decided after its predecessor", {0, 0, 5, 5, 5, 0, 0, 0}, {1, 3, 6}, {2, 4, 5}},
        {"below the ceiling", {0, 0, 10000, 30000}, {2}, {3}},
        {"every cost above the ceiling", {0, 0, 100000, 300000}, {2}, {2}},
        {"cost exactly at the ceiling is not chosen", {1e6, 0, atCeiling}, {2}, {2}},
        {"cost just below the ceiling is chosen", {1e6, 0, belowCeiling}, {2}, {1}},
        {"NaN in the span", {0, NaN, 0, 1, 1, 1}, {2}, {2}},
        {"infinity in the span", {0, 0, 0, 1, Inf, 1}, {2}, {2}},
        {"NaN outside the first span", {0, 0, 0, 1, 1, 1, NaN}, {2, 6}, {3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refine(c.signal, c.breakpoints), c.expected);
    }
}

}  // namespace
