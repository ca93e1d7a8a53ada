/*
 * Runs copyList over a table of lists and checks its status, the destination slot by slot, and
 * that the source is left unchanged.
 */
#include "test_support.h"

namespace {

using namespace testsupport;

TEST(CopyList, CopiesUpToTheFirstTerminatorAndNothingAfterIt)
{
    struct Case {
        std::vector<std::int32_t> source;
        std::vector<std::int32_t> written;  // what lands in the destination
    };
    const Case cases[] = {
        {{LIST_END}, {LIST_END}},
        {{4, 9, LIST_END, 7, 0}, {4, 9, LIST_END}},
        // Every value other than -1 is an ordinary entry, order unchecked.
        {{0, -5, INT32_MIN, INT32_MAX, 3, 3, 1, LIST_END}, {0, -5, INT32_MIN, INT32_MAX, 3, 3, 1, LIST_END}},
        {{LIST_END, LIST_END, 8}, {LIST_END}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.source));
        const std::vector<std::int32_t> source = c.source;
        // Two slots longer than the whole source, so a copy running past the terminator shows:
        // {LIST_END, LIST_END, 8} gets five slots, and the last four must still hold GUARD.
        std::vector<std::int32_t> destination(c.source.size() + 2, GUARD);
        EXPECT_EQ(copyList(source.data(), destination.data()), 0);
        EXPECT_EQ(destination, guarded(c.written, destination.size()));
        EXPECT_EQ(source, c.source);
    }
}

}  // namespace
