#include "breakpoint.h"

int findExtrema(const double* statistic, std::int32_t count, std::int32_t* extrema)
{
    // First positions of flat runs entered from the right side and not yet
    // ended; they persist across sign changes, zeros and NaN values.
    std::int64_t plateauTop = LIST_END;
    std::int64_t plateauBottom = LIST_END;
    std::int64_t written = 0;

    for (std::int64_t j = 1; j + 1 < count; ++j) {
        const double c = statistic[j];
        const double p = statistic[j - 1];
        const double q = statistic[j + 1];
        if (c > 0) {
            if (p < c) {
                if (q < c)
                    extrema[written++] = static_cast<std::int32_t>(j);
                else if (q == c)
                    plateauTop = j;
            } else if (p == c) {
                if (q < c) {
                    if (plateauTop != LIST_END) {
                        extrema[written++] = static_cast<std::int32_t>(plateauTop);
                        plateauTop = LIST_END;
                    }
                } else if (q > c) {
                    plateauTop = LIST_END;
                }
            }
        } else if (c < 0) {
            if (p > c) {
                if (q > c)
                    extrema[written++] = static_cast<std::int32_t>(j);
                else if (q == c)
                    plateauBottom = j;
            } else if (p == c) {
                if (q > c) {
                    if (plateauBottom != LIST_END) {
                        extrema[written++] = static_cast<std::int32_t>(plateauBottom);
                        plateauBottom = LIST_END;
                    }
                } else if (q < c) {
                    plateauBottom = LIST_END;
                }
            }
        }
    }
    extrema[written] = LIST_END;
    return 0;
}
