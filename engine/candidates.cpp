#include "candidates.h"

#include "exact_math.h"

#include <algorithm>
#include <cmath>

std::vector<std::int32_t> defaultWindows(std::int64_t count)
{
    std::vector<std::int32_t> windows;
    if (count < 4) {
        return windows;
    }
    windows.push_back(2);
    for (std::int64_t n = 4; n <= count / 4 && n <= INT32_MAX; n = n * 2) {
        windows.push_back(static_cast<std::int32_t>(n));
    }
    return windows;
}

void scanCandidates(const PreparedTrace& trace, std::int32_t window, double deviation,
                    double threshold, const double* statistic, std::vector<Candidate>& candidates)
{
    const std::int64_t count = trace.count;
    if (window < 1 || window > count || count < 2) {
        return;
    }

    const double bound = threshold * deviation;
    // Index in `candidates` of the last one kept of each sign, -1 for none.
    std::int64_t lastKept[2] = {-1, -1};
    for (std::int64_t i = 1; i < count; ++i) {
        const double value = statistic[i];
        const double size = magnitude(value);
        if (!(size >= bound)) {
            continue;
        }
        const double before = statistic[i - 1];
        const double after = i + 1 < count ? statistic[i + 1] : 0.0;
        const bool up = value > 0.0;
        const bool peak = up ? (value > before && !(after > value))
                             : (value < before && !(after < value));
        if (!peak) {
            continue;
        }
        const int side = up ? 1 : 0;
        const double strength = size / deviation;
        const std::int64_t last = lastKept[side];
        if (last >= 0 && i - candidates[last].position < window) {
            if (strength > candidates[last].strength) {
                candidates[last] = Candidate{i, window, strength};
            }
            continue;
        }
        lastKept[side] = static_cast<std::int64_t>(candidates.size());
        candidates.push_back(Candidate{i, window, strength});
    }
}

void settleCandidates(const PreparedTrace& trace, std::vector<Candidate>& candidates)
{
    std::int64_t firstValid = 0;
    while (firstValid < trace.count && !(trace.weight(firstValid) > 0.0)) {
        firstValid = firstValid + 1;
    }
    std::vector<Candidate> kept;
    kept.reserve(candidates.size());
    for (Candidate c : candidates) {
        while (c.position < trace.count && !(trace.weight(c.position) > 0.0)) {
            c.position = c.position + 1;
        }
        if (c.position > firstValid && c.position < trace.count) {
            kept.push_back(c);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.position != b.position) {
            return a.position < b.position;
        }
        if (a.strength != b.strength) {
            return a.strength > b.strength;
        }
        return a.window < b.window;
    });
    std::size_t out = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (out == 0 || kept[k].position != kept[out - 1].position) {
            kept[out] = kept[k];
            out = out + 1;
        }
    }
    kept.resize(out);
    candidates.swap(kept);
}
