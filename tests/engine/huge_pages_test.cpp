// reserveHugePages: the elements a vector holds survive the move into the
// larger block, and on Linux the block's whole 2 MiB ranges carry the
// huge-page advice (the "hg" flag of their mapping in /proc/self/smaps)
// before anything is written there.
#include "huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The VmFlags of the mapping that holds `address`, or "" where there is no
// smaps to read.
std::string mappingFlags(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

}  // namespace

TEST(HugePages, ReserveKeepsTheElementsAndAdvisesTheWholeRanges)
{
    std::vector<double> values{1.5, -2.0, 3.25};
    constexpr std::size_t size = std::size_t{3} << 20;  // 24 MiB of doubles
    reserveHugePages(values, size);
    ASSERT_GE(values.capacity(), size);
    EXPECT_EQ(values, (std::vector<double>{1.5, -2.0, 3.25}));

    const std::vector<double>* before = &values;
    const double* data = values.data();
    reserveHugePages(values, 10);  // room enough already: the same block
    EXPECT_EQ(values.data(), data);
    EXPECT_EQ(&values, before);

#if defined(__linux__)
    const std::string flags = mappingFlags(data + size / 2);
    if (flags.empty()) {
        GTEST_SKIP() << "no /proc/self/smaps here";
    }
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
#endif
}
