#include "split_refinement.h"

namespace {

// The best split of [begin, end) near `current`; `current` when no other is
// strictly better.
std::int64_t bestSplit(const PreparedTrace& trace, std::int64_t begin, std::int64_t end,
                       std::int64_t current, std::int64_t minSegment)
{
    double weight = 0.0;
    double sum = 0.0;
    for (std::int64_t j = begin; j < end; ++j) {
        const double w = trace.weight(j);
        weight = weight + w;
        sum = sum + w * trace.z[j];
    }
    if (!(weight > 0.0)) {
        return current;
    }
    const double centre = sum / weight;
    double total = 0.0;
    for (std::int64_t j = begin; j < end; ++j) {
        total = total + trace.weight(j) * (trace.z[j] - centre);
    }

    const std::int64_t first = begin + minSegment;
    const std::int64_t last = end - minSegment;
    double leftWeight = 0.0;
    double leftSum = 0.0;
    std::int64_t best = current;
    double bestGain = -1.0;
    for (std::int64_t p = begin + 1; p <= last; ++p) {
        const double w = trace.weight(p - 1);
        leftWeight = leftWeight + w;
        leftSum = leftSum + w * (trace.z[p - 1] - centre);
        if (p < first || !(trace.weight(p) > 0.0) || !(leftWeight > 0.0)) {
            continue;
        }
        const double rightWeight = weight - leftWeight;
        if (!(rightWeight > 0.0)) {
            continue;
        }
        const double rightSum = total - leftSum;
        const double gain = leftSum * leftSum / leftWeight + rightSum * rightSum / rightWeight;
        if (gain > bestGain || (gain == bestGain && p == current)) {
            bestGain = gain;
            best = p;
        }
    }
    return best;
}

}  // namespace

bool refineSplits(const PreparedTrace& trace, std::vector<std::int64_t>& breakpoints,
                  std::int64_t minSegment, int sweeps)
{
    bool anyMoved = false;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        bool moved = false;
        for (std::size_t k = 0; k < breakpoints.size(); ++k) {
            const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
            const std::int64_t end = k + 1 < breakpoints.size() ? breakpoints[k + 1] : trace.count;
            const std::int64_t p = bestSplit(trace, begin, end, breakpoints[k], minSegment);
            if (p != breakpoints[k]) {
                breakpoints[k] = p;
                moved = true;
            }
        }
        anyMoved = anyMoved || moved;
        if (!moved) {
            break;
        }
    }
    return anyMoved;
}
