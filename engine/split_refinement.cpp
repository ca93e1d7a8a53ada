#include "split_refinement.h"

#include <vector>

namespace {

// Weight and weighted sum of each segment between the breakpoints.
struct SegmentSums {
    double weight = 0.0;
    double sum = 0.0;
};

std::vector<SegmentSums> segmentSums(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints)
{
    std::vector<SegmentSums> sums(breakpoints.size() + 1);
    std::size_t k = 0;
    for (std::int64_t j = 0; j < trace.count; ++j) {
        while (k < breakpoints.size() && breakpoints[k] <= j) {
            k = k + 1;
        }
        const double w = trace.weight(j);
        sums[k].weight = sums[k].weight + w;
        sums[k].sum = sums[k].sum + w * trace.z[j];
    }
    return sums;
}

// The best split of [begin, end), whose two parts at `current` have the
// sums `left` and `right`; `current` when no other is strictly better. On a
// move, `left` and `right` become the sums of the new parts.
std::int64_t bestSplit(const PreparedTrace& trace, std::int64_t begin, std::int64_t end,
                       std::int64_t current, std::int64_t minSegment, SegmentSums& left, SegmentSums& right)
{
    const double weight = left.weight + right.weight;
    if (!(weight > 0.0)) {
        return current;
    }
    const double centre = (left.sum + right.sum) / weight;
    const std::int64_t first = begin + minSegment;
    const std::int64_t last = end - minSegment;
    double leftWeight = 0.0;
    double leftSum = 0.0;  // of w (z - centre), so the whole sums to about 0
    const double total = (left.sum + right.sum) - centre * weight;
    std::int64_t best = current;
    double bestGain = -1.0;
    double bestWeight = 0.0;
    double bestSum = 0.0;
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
            bestWeight = leftWeight;
            bestSum = leftSum;
        }
    }
    if (best != current) {
        left.weight = bestWeight;
        left.sum = bestSum + centre * bestWeight;
        right.weight = weight - bestWeight;
        right.sum = (total - bestSum) + centre * right.weight;
    }
    return best;
}

}  // namespace

bool refineSplits(const PreparedTrace& trace, std::vector<std::int64_t>& breakpoints,
                  std::int64_t minSegment, int sweeps)
{
    if (breakpoints.empty()) {
        return false;
    }
    std::vector<SegmentSums> sums = segmentSums(trace, breakpoints);
    // A breakpoint needs another look only when a neighbour moved.
    std::vector<bool> pending(breakpoints.size(), true);
    bool anyMoved = false;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        bool moved = false;
        for (std::size_t k = 0; k < breakpoints.size(); ++k) {
            if (!pending[k]) {
                continue;
            }
            pending[k] = false;
            const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
            const std::int64_t end = k + 1 < breakpoints.size() ? breakpoints[k + 1] : trace.count;
            const std::int64_t p =
                bestSplit(trace, begin, end, breakpoints[k], minSegment, sums[k], sums[k + 1]);
            if (p != breakpoints[k]) {
                breakpoints[k] = p;
                moved = true;
                if (k > 0) {
                    pending[k - 1] = true;
                }
                if (k + 1 < breakpoints.size()) {
                    pending[k + 1] = true;
                }
            }
        }
        anyMoved = anyMoved || moved;
        if (!moved) {
            break;
        }
    }
    return anyMoved;
}
