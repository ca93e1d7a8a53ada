// foundFrom: for every query sequence, the answer std::binary_search gives
// and the cursor left at std::lower_bound; ascending queries with gaps of
// every length around the galloping steps' powers of two, repeats, values
// before the first and past the last element, queries that go back (the
// search starts again), and arrays empty, of one element and with gaps.
#include "sorted_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string listed(const std::vector<std::int64_t>& values)
{
    std::string text;
    for (const std::int64_t v : values)
        text += std::to_string(v) + " ";
    return text;
}

void expectAsBinarySearch(const std::vector<std::int64_t>& sorted, const std::vector<std::int64_t>& queries)
{
    SCOPED_TRACE("array " + listed(sorted) + "queries " + listed(queries));
    std::size_t from = 0;
    for (const std::int64_t q : queries) {
        const bool found = foundFrom(sorted, from, q);
        EXPECT_EQ(found, std::binary_search(sorted.begin(), sorted.end(), q)) << "value " << q;
        EXPECT_EQ(from, static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), q) - sorted.begin()))
            << "cursor after value " << q;
    }
}

TEST(SortedSearch, AnswersAsBinarySearchInEveryOrder)
{
    // Odd numbers 1 .. 79: every even value falls between two elements.
    std::vector<std::int64_t> odd;
    for (std::int64_t v = 1; v < 80; v += 2)
        odd.push_back(v);
    const std::vector<std::vector<std::int64_t>> arrays{{}, {5}, {-3, 0, 7, 100}, odd};
    for (const std::vector<std::int64_t>& sorted : arrays) {
        const std::vector<std::vector<std::int64_t>> fixed{
            {},
            {-10},
            {200},
            {-10, 0, 5, 5, 6, 7, 100, 101, 200},  // ascending, with a repeat
            {7, 5, 100, -3, 0},                   // going back
            {100, 100, 101, 99, -4},
        };
        for (const std::vector<std::int64_t>& queries : fixed)
            expectAsBinarySearch(sorted, queries);
    }
    // Every element and every value between, in steps of each gap from 1
    // to past the longest gallop, from every start.
    std::vector<std::int64_t> every;
    for (std::int64_t v = 0; v <= 81; ++v)
        every.push_back(v);
    for (std::int64_t gap = 1; gap <= 70; ++gap)
        for (std::int64_t start = 0; start < gap && start < 10; ++start) {
            std::vector<std::int64_t> queries;
            for (std::int64_t v = start; v <= 81; v += gap)
                queries.push_back(v);
            expectAsBinarySearch(odd, queries);
        }
    expectAsBinarySearch(odd, every);
}

}  // namespace
