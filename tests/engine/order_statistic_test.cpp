// The k-th smallest, and the (k-1)-th beside it, against a full sort:
// values that the sampled bracket catches, ties at its ends (the k-th the
// first of a tie), values that are all equal (but for a lone least one the
// sample skips, or the least one the sample takes), a sample that sees only
// the largest values (the bracket misses), NaN among the values, extra
// values beside them (some crowding the bracket), and the extreme ranks,
// whatever room the memory has for the selection's work, with each code of
// its counting pass, alone and side by side with a second selection in the
// same passes. Then the centre of a prepared trace, the median of its
// samples that enter the fit, bit for bit: ties at the middle, zeros of
// both signs, all equal, few and many samples, with and without weights.
#include "order_statistic.h"
#include "prepared_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

enum class Values { Normal, FewLevels, AllEqual, LoneLeastUnsampled, LeastSampled, LargeWhereSampled, WithNaN, Crowded };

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
        // Equal values but one lesser, at a place the sample skips: the
        // k-th is the first value at the bracket's ends.
        {"all equal but a lone least one", 50000, Values::LoneLeastUnsampled, 0},
        // The least value first, where the sample takes it as the bracket's
        // lower end: the second is the first value between the ends.
        {"the least value sampled", 50000, Values::LeastSampled, 0},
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
                if (c.values == Values::LoneLeastUnsampled) v = i == 1 ? -0.5 : 0.25;
                if (c.values == Values::LeastSampled && i == 0) v = -10.0;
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
            // The first of the values equal to the median: where they tie,
            // the one before it is less.
            const std::size_t firstOfTie =
                static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), sorted[count / 2]) -
                                         sorted.begin()) + 1;
            for (const SelectionCode code : {SelectionCode::best, SelectionCode::narrow})
            for (const std::size_t reserve : reserves)
            for (const std::size_t k : {std::size_t{1}, std::size_t{2}, count / 10, count / 2, firstOfTie,
                                        (4 * count + 4) / 5, count - 1, count}) {
                std::vector<double> work;
                work.reserve(reserve);
                EXPECT_EQ(kthSmallest(values.data(), c.size, more, count, k, work, code), sorted[k - 1])
                    << "k " << k << ", reserve " << reserve << (code == SelectionCode::best ? ", best" : ", SSE2");
                const std::size_t other = sortedFromSecond.size() + 1 - std::min(k, sortedFromSecond.size());
                Selection both[] = {{&all, &more, count, k}, {&fromSecond, &more, sortedFromSecond.size(), other}};
                // The (k-1)-th of each, where there is one (NaN stays where
                // there is not).
                double previous[2] = {std::nan(""), std::nan("")};
                both[0].previous = k >= 2 ? &previous[0] : nullptr;
                both[1].previous = other >= 2 ? &previous[1] : nullptr;
                double found[2];
                std::vector<double> shared;
                shared.reserve(reserve == 0 ? 0 : 2 * reserve);
                kthSmallestOfEach(both, 2, found, shared, code);
                EXPECT_EQ(found[0], sorted[k - 1]) << "side by side, k " << k << ", reserve " << reserve;
                EXPECT_EQ(found[1], sortedFromSecond[other - 1]) << "side by side, k " << other;
                if (k >= 2) {
                    EXPECT_EQ(previous[0], sorted[k - 2]) << "the one before, k " << k << ", reserve " << reserve;
                }
                if (other >= 2) {
                    EXPECT_EQ(previous[1], sortedFromSecond[other - 2]) << "the one before, k " << other;
                }
            }
        }
    }
}

std::uint64_t bitsOf(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

enum class Centre { Normal, TiesAtTheMiddle, HalvesApart, SignedZeros, ZerosBelowOnes, AllEqual };

TEST(OrderStatistic, CentreOfAPreparedTraceIsItsMedian)
{
    const struct {
        const char* name;
        Centre values;
    } cases[] = {
        {"normal", Centre::Normal},
        // Few levels: the two middle values mostly the same one.
        {"ties at the middle", Centre::TiesAtTheMiddle},
        // -0.5 and 0.5 in turn: where as many of each enter, the middle two
        // differ and their mean is a zero.
        {"halves apart", Centre::HalvesApart},
        // +0 and -0 with a few values on either side: a zero median, +0.
        {"zeros of both signs", Centre::SignedZeros},
        // Zeros of both signs and 0.75: the lower middle value may be a
        // zero below the upper.
        {"zeros below ones", Centre::ZerosBelowOnes},
        {"all equal", Centre::AllEqual},
    };
    for (const auto& c : cases)
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{8}, std::size_t{70000},
                                    std::size_t{70001}})
    for (const bool weighted : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + (weighted ? ", weighted" : ""));
        std::mt19937_64 random(count);
        std::normal_distribution<double> normal;
        std::uniform_int_distribution<int> pick(0, 9);
        std::vector<double> signal(count);
        std::vector<double> weights(count, 1.0);
        std::vector<double> entering;
        for (std::size_t j = 0; j < count; ++j) {
            double& v = signal[j];
            v = 0.1 * normal(random);
            const int p = pick(random);
            if (c.values == Centre::TiesAtTheMiddle) v = std::round(4.0 * v) / 4.0;
            if (c.values == Centre::HalvesApart) v = j % 2 == 0 ? -0.5 : 0.5;
            if (c.values == Centre::SignedZeros) v = p == 0 ? -0.5 : p == 1 ? 0.5 : p < 6 ? -0.0 : 0.0;
            if (c.values == Centre::ZerosBelowOnes) v = j % 2 == 0 ? 0.75 : p < 5 ? -0.0 : 0.0;
            if (c.values == Centre::AllEqual) v = -0.375;
            if (j % 5 == 3 && count > 2) v = std::numeric_limits<double>::quiet_NaN();
            // Weighted: every seventh sample weighs nothing (and leaves
            // the fit), the others something.
            if (weighted) weights[j] = j % 7 == 6 ? 0.0 : 0.5 + 0.1 * static_cast<double>(p);
            if (!std::isnan(v) && weights[j] > 0.0) entering.push_back(v);
        }
        if (entering.empty()) continue;
        std::sort(entering.begin(), entering.end());
        const std::size_t half = entering.size() / 2;
        const bool odd = entering.size() % 2 == 1;
        const double lower = entering[odd ? half : half - 1];
        // Of zeros of both signs this mean is +0, whichever the sort
        // placed in the middle; of an odd count the middle one is taken as
        // it is, a zero of either sign.
        const double median = odd ? lower : lower + (entering[half] - lower) / 2.0;
        std::vector<double> z(count);
        std::vector<double> scratch;
        PreparedTrace trace;
        prepareTrace(signal.data(), weighted ? weights.data() : nullptr, static_cast<std::int64_t>(count), z.data(),
                     scratch, trace);
        // The signal lies within [-1, 1], so its shift is 0 or less and exact.
        const double expected = std::ldexp(median, -trace.shift);
        if (odd && median == 0.0) {
            EXPECT_EQ(trace.centre, 0.0);
        } else {
            EXPECT_EQ(bitsOf(trace.centre), bitsOf(expected)) << trace.centre << " against " << expected;
        }
    }
}

}  // namespace
