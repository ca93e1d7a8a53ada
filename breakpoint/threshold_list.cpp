#include "breakpoint.h"

int thresholdList(const double* statistic, double threshold, std::int32_t* extrema)
{
    std::int64_t kept = 0;
    for (std::int64_t r = 0; extrema[r] != LIST_END; ++r) {
        const std::int32_t p = extrema[r];
        const double v = statistic[p];
        // Both comparisons are false for a NaN value or threshold.
        if (threshold <= v || v <= -threshold)
            extrema[kept++] = p;
    }
    extrema[kept] = LIST_END;
    return 0;
}
