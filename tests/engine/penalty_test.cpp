// The descent below the segmentation penalty: its levels and the count of
// added steps at which a level stands.
#include "penalty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(Penalty, DescentLevelsLieBelowTheSegmentationPenaltyByTwiceLnTwo)
{
    const double strict = defaultPenalty(10000);
    const double classic = 2.0 * std::log(10000.0);
    // 2 ln N lies 3.4 below the default: the first level is the third.
    EXPECT_EQ(firstDescentLevel(strict, classic), 3);
    EXPECT_LT(descentPenalty(strict, 3), classic);
    EXPECT_GE(descentPenalty(strict, 2), classic);
    // A penalty on a level itself: the next one.
    EXPECT_EQ(firstDescentLevel(strict, descentPenalty(strict, 5)), 6);
    EXPECT_NEAR(descentPenalty(strict, 4) - descentPenalty(strict, 5), 2.0 * std::log(2.0), 1e-15);
}

TEST(Penalty, StepsStandWhereTheyAreFourTimesTheNoisesFalseStepsAndMore)
{
    // Levels i to j add some 0.01 (2^j - 2^i) false steps; the steps added
    // stand from 4 of those + 3 Poisson deviations + 2 steps on.
    struct Case {
        int from;
        int to;
        std::size_t fewestAdded;
    };
    for (const Case c : {Case{0, 1, 3}, Case{2, 3, 3}, Case{5, 6, 5}, Case{7, 8, 11}, Case{9, 10, 30},
                         Case{11, 12, 98}, Case{0, 3, 4}, Case{0, 10, 53}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_TRUE(descentHolds(c.fewestAdded, c.from, c.to));
        EXPECT_FALSE(descentHolds(c.fewestAdded - 1, c.from, c.to));
    }
    EXPECT_FALSE(descentHolds(0, 0, 1));
}

TEST(Penalty, TheSegmentationStageLeavesTheFirstLoneOutlierOut)
{
    // r lone outliers per 1000 samples, at most 1; the second stage counts
    // them from the second on.
    struct Case {
        std::size_t outliers;
        std::int64_t samples;
        double whether;
        double where;
    };
    for (const Case c : {Case{0, 10000, 0.0, 0.0}, Case{1, 10000, 0.1, 0.0}, Case{2, 10000, 0.2, 0.1},
                         Case{1, 100, 1.0, 0.0}, Case{3, 1000, 1.0, 1.0}, Case{40, 10000, 1.0, 1.0},
                         Case{1, 0, 0.0, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.outliers) + " in " + std::to_string(c.samples));
        EXPECT_DOUBLE_EQ(noiseTail(c.outliers, c.samples), c.whether);
        EXPECT_DOUBLE_EQ(noiseTailWhere(c.outliers, c.samples), c.where);
    }
}
