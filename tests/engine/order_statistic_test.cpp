// The k-th smallest against a full sort: values that the sampled bracket
// catches, ties at its ends, values that are all equal, a sample that sees
// only the largest values (the bracket misses), NaN among the values, extra
// values beside them (some crowding the bracket), and the extreme ranks,
// whatever room the memory has for the selection's work, with each code of
// its counting pass, alone and side by side with a second selection in the
// same passes. Then the centre of a prepared trace, the median of its
// samples that enter the fit.
#include "order_statistic.h"
#include "prepared_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

enum class Values { Normal, FewLevels, AllEqual, LargeWhereSampled, WithNaN, Crowded };

TEST(OrderStatistic, KthSmallestAsAFullSort)
{
    const struct {
        const char* name;
        std::size_t size;
        Values values;
        std::size_t more;  // extra values beside memory
    } cases[] = {
        {"few values", 1000, Values::Normal, 0},
        {"many values", 100000, Values::Normal, 0},
        {"many, with extra ones", 80000, Values::Normal, 500},
        {"five levels: ties at the bracket", 100000, Values::FewLevels, 0},
        {"all equal", 50000, Values::AllEqual, 3},
        {"the sample sees only the largest", 4096 * 12, Values::LargeWhereSampled, 0},
        {"NaN among them", 100000, Values::WithNaN, 10},
        // Extra values, which the sample does not see, packed about the
        // median: so many between the bracket's ends that a bracket of
        // their own narrows them down.
        {"extra values crowding the bracket", 40000, Values::Crowded, 40000},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937_64 random(seed);
            std::normal_distribution<double> normal;
            std::vector<double> values(c.size);
            for (std::size_t i = 0; i < c.size; ++i) {
                double& v = values[i];
                v = normal(random);
                if (c.values == Values::FewLevels) v = std::round(v);
                if (c.values == Values::AllEqual) v = 0.25;
                if (c.values == Values::LargeWhereSampled) v = i % 12 == 0 ? 1e6 + v : v;
                if (c.values == Values::WithNaN && i % 3 == 0) v = std::numeric_limits<double>::quiet_NaN();
            }
            std::vector<double> more(c.more);
            for (double& v : more) v = c.values == Values::AllEqual ? 0.25 : 3.0 * normal(random);
            if (c.values == Values::Crowded) {
                for (double& v : values) v = 5.0 + v;
                for (double& v : more) v = 5.0 + 0.003 * v;
            }
            std::vector<double> sorted;
            for (const double v : values) {
                if (!std::isnan(v)) sorted.push_back(v);
            }
            sorted.insert(sorted.end(), more.begin(), more.end());
            std::sort(sorted.begin(), sorted.end());
            const std::size_t count = sorted.size();
            // Beside them, in the same passes, the values from the second
            // on (one fewer, as lag 2 has beside lag 1) and `more`.
            std::vector<double> sortedFromSecond;
            for (std::size_t i = 1; i < c.size; ++i) {
                if (!std::isnan(values[i])) sortedFromSecond.push_back(values[i]);
            }
            sortedFromSecond.insert(sortedFromSecond.end(), more.begin(), more.end());
            std::sort(sortedFromSecond.begin(), sortedFromSecond.end());
            const HeldValues all(values.data(), c.size);
            const HeldValues fromSecond(values.data() + 1, c.size - 1);
            // Work of no room (the values between the bracket's ends are
            // copied in a pass of their own), with the room selectionWork
            // gives (copied as they are counted), and with room too scant
            // for them (the copy starts, then a second pass).
            const std::size_t reserves[] = {0, selectionWork(c.size) + c.more, c.more + selectionWork(0) + 40};
            // Each with the widest code the processor runs and with SSE2.
            for (const SelectionCode code : {SelectionCode::best, SelectionCode::narrow})
            for (const std::size_t reserve : reserves)
            for (const std::size_t k : {std::size_t{1}, count / 10, count / 2, (4 * count + 4) / 5, count - 1, count}) {
                std::vector<double> work;
                work.reserve(reserve);
                EXPECT_EQ(kthSmallest(values.data(), c.size, more, count, k, work, code), sorted[k - 1])
                    << "k " << k << ", reserve " << reserve << (code == SelectionCode::best ? ", best" : ", SSE2");
                const std::size_t other = sortedFromSecond.size() + 1 - std::min(k, sortedFromSecond.size());
                const Selection both[] = {{&all, &more, count, k}, {&fromSecond, &more, sortedFromSecond.size(), other}};
                double found[2];
                std::vector<double> shared;
                shared.reserve(reserve == 0 ? 0 : 2 * reserve);
                kthSmallestOfEach(both, 2, found, shared, code);
                EXPECT_EQ(found[0], sorted[k - 1]) << "side by side, k " << k << ", reserve " << reserve;
                EXPECT_EQ(found[1], sortedFromSecond[other - 1]) << "side by side, k " << other;
            }
        }
    }
}

TEST(OrderStatistic, CentreOfAPreparedTraceIsItsMedian)
{
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{70000},
                                    std::size_t{70001}}) {
        SCOPED_TRACE(count);
        std::mt19937_64 random(count);
        std::normal_distribution<double> normal;
        std::vector<double> signal(count);
        std::vector<double> entering;
        for (std::size_t j = 0; j < count; ++j) {
            signal[j] = j % 5 == 3 && count > 2 ? std::numeric_limits<double>::quiet_NaN() : 0.1 * normal(random);
            if (!std::isnan(signal[j])) entering.push_back(signal[j]);
        }
        std::sort(entering.begin(), entering.end());
        const std::size_t half = entering.size() / 2;
        const double lower = entering[entering.size() % 2 == 1 ? half : half - 1];
        const double median = lower + (entering[half] - lower) / 2.0;
        std::vector<double> z(count);
        std::vector<double> scratch;
        PreparedTrace trace;
        prepareTrace(signal.data(), nullptr, static_cast<std::int64_t>(count), z.data(), scratch, trace);
        // The signal lies within [-1, 1], so its shift is 0 or less and exact.
        EXPECT_EQ(trace.centre, std::ldexp(median, -trace.shift));
    }
}

}  // namespace
