#include "split_refinement.h"

#include <algorithm>
#include <vector>

// Each scan runs in three passes over the positions of its two segments, so
// that the chain of running sums, the divisions and the search for the
// largest gain do not wait on one another: (1) the running weight and sum of
// the left part, one addition per sample in sample order (the same doubles as
// a single loop would form); (2) the gain of every position, a loop without
// branches that the compiler vectorises; (1) and (2) in turn over blocks of
// OVERLAP_BLOCK positions, which the processor runs side by side; (3) the
// largest gain. The choice is
// the one of a single scan that keeps the first strictly larger gain and
// prefers the current position on a tie: the current position if its gain
// equals the largest, else the first position that reaches it.

namespace {

// Weight and weighted sum of a segment between the breakpoints.
struct SegmentSums {
    double weight = 0.0;
    double sum = 0.0;
};

// The sums of one segment in sample order; without weights the weight is
// the length (a sum of ones is exact).
SegmentSums sumsOf(const PreparedTrace& trace, std::int64_t begin, std::int64_t end)
{
    SegmentSums sums;
    if (trace.weights.empty()) {
        double sum = 0.0;
        for (std::int64_t j = begin; j < end; ++j) {
            sum = sum + trace.z[j];
        }
        sums.weight = static_cast<double>(end - begin);
        sums.sum = sum;
        return sums;
    }
    for (std::int64_t j = begin; j < end; ++j) {
        const double w = trace.weight(j);
        sums.weight = sums.weight + w;
        sums.sum = sums.sum + w * trace.z[j];
    }
    return sums;
}

// Memory of the scans, reused from breakpoint to breakpoint.
struct ScanBuffers {
    std::vector<double> leftWeight;
    std::vector<double> leftSum;
    std::vector<double> gain;
};

// Positions per block of the running sums and gains without weights.
constexpr std::size_t OVERLAP_BLOCK = 32;

// A gain below every real one: the mark of a position that may not split.
constexpr double NO_SPLIT = -1.0;

// The largest of `count` values (NO_SPLIT if none is larger), NaN left out.
double largestOf(const double* values, std::size_t count)
{
    double m[4] = {NO_SPLIT, NO_SPLIT, NO_SPLIT, NO_SPLIT};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            m[lane] = values[i + lane] > m[lane] ? values[i + lane] : m[lane];
        }
    }
    for (; i < count; ++i) {
        m[0] = values[i] > m[0] ? values[i] : m[0];
    }
    const double a = m[1] > m[0] ? m[1] : m[0];
    const double b = m[3] > m[2] ? m[3] : m[2];
    return b > a ? b : a;
}

// The best split of [begin, end), whose two parts at `current` have the
// sums `left` and `right`; `current` when no other is strictly better. On a
// move, `left` and `right` become the sums of the new parts.
std::int64_t bestSplit(const PreparedTrace& trace, std::int64_t begin, std::int64_t end,
                       std::int64_t current, std::int64_t minSegment, SegmentSums& left, SegmentSums& right,
                       ScanBuffers& buffers)
{
    const double weight = left.weight + right.weight;
    const std::int64_t shortest = minSegment > 1 ? minSegment : 1;  // each part holds a sample
    const std::int64_t first = begin + shortest;
    const std::int64_t last = end - shortest;
    if (!(weight > 0.0) || first > last) {
        return current;
    }
    const double centre = (left.sum + right.sum) / weight;
    const double total = (left.sum + right.sum) - centre * weight;
    // Index i stands for position begin + 1 + i: the left part [begin, p).
    const std::size_t positions = static_cast<std::size_t>(last - begin);
    buffers.leftSum.resize(positions);
    if (!trace.weights.empty()) {
        buffers.leftWeight.resize(positions);
    }
    buffers.gain.resize(positions);
    double* leftSum = buffers.leftSum.data();
    double* leftWeight = buffers.leftWeight.data();
    double* gain = buffers.gain.data();
    const double* z = trace.z + begin;
    const std::size_t from = static_cast<std::size_t>(first - begin - 1);  // the first admissible index

    // (1) Running sums of w (z - centre), so the whole sums to about 0, and
    // (2) the gains, a block of positions at a time, so that the divisions
    // of one block overlap the chain of additions of the next. A position
    // may split where both parts weigh something and the right part starts
    // with a sample of the fit.
    double sum = 0.0;
    double running = 0.0;
    const double* w = trace.weights.empty() ? nullptr : trace.weights.data() + begin;
    for (std::size_t block = 0; block < positions; block += OVERLAP_BLOCK) {
        const std::size_t blockEnd = std::min(positions, block + OVERLAP_BLOCK);
        const std::size_t gainsFrom = std::max(block, from);
        if (w == nullptr) {
            for (std::size_t i = block; i < blockEnd; ++i) {
                sum = sum + (z[i] - centre);
                leftSum[i] = sum;
            }
            for (std::size_t i = gainsFrom; i < blockEnd; ++i) {
                // A sum of ones is exact; from 32 bits, so that it vectorises
                // (the engine's traces hold fewer than 2^31 samples).
                const double weightLeft = static_cast<double>(static_cast<std::int32_t>(i + 1));
                const double rightWeight = weight - weightLeft;
                const double rightSum = total - leftSum[i];
                gain[i] = leftSum[i] * leftSum[i] / weightLeft + rightSum * rightSum / rightWeight;
            }
            continue;
        }
        for (std::size_t i = block; i < blockEnd; ++i) {
            running = running + w[i];
            sum = sum + w[i] * (z[i] - centre);
            leftSum[i] = sum;
            leftWeight[i] = running;
        }
        for (std::size_t i = gainsFrom; i < blockEnd; ++i) {
            // w[i + 1]: the weight of position begin + 1 + i, the right part's first sample.
            const double rightWeight = weight - leftWeight[i];
            const double rightSum = total - leftSum[i];
            const double g = leftSum[i] * leftSum[i] / leftWeight[i] + rightSum * rightSum / rightWeight;
            const bool splits = w[i + 1] > 0.0 && leftWeight[i] > 0.0 && rightWeight > 0.0;
            gain[i] = splits ? g : NO_SPLIT;
        }
    }

    // (3) The largest gain (a NaN never is), in four running maxima, since
    // the largest does not depend on the order; then the position taking it.
    double largest = largestOf(gain + from, positions - from);
    if (!(largest > NO_SPLIT)) {
        return current;
    }
    const std::int64_t currentIndex = current - begin - 1;
    if (currentIndex >= static_cast<std::int64_t>(from) && currentIndex < static_cast<std::int64_t>(positions) &&
        gain[currentIndex] == largest) {
        return current;
    }
    std::size_t best = from;
    while (!(gain[best] == largest)) {
        best = best + 1;
    }
    const double bestWeight = trace.weights.empty() ? static_cast<double>(best + 1) : leftWeight[best];
    left.weight = bestWeight;
    left.sum = leftSum[best] + centre * bestWeight;
    right.weight = weight - bestWeight;
    right.sum = (total - leftSum[best]) + centre * right.weight;
    return begin + 1 + static_cast<std::int64_t>(best);
}

// Whether the memory holds the triple; the queries of a sweep come in
// ascending order of `at`, so `cursor` only moves on.
bool knownToStand(const std::vector<PlacementMemory::Standing>& standing, std::size_t& cursor,
                  std::int64_t before, std::int64_t at, std::int64_t after)
{
    while (cursor < standing.size() && standing[cursor].at < at) {
        cursor = cursor + 1;
    }
    return cursor < standing.size() && standing[cursor].at == at && standing[cursor].before == before &&
           standing[cursor].after == after;
}

}  // namespace

bool refineSplits(const PreparedTrace& trace, std::vector<std::int64_t>& breakpoints,
                  std::int64_t minSegment, int sweeps, PlacementMemory* memory)
{
    if (breakpoints.empty()) {
        if (memory != nullptr) {
            memory->standing.clear();
        }
        return false;
    }
    const std::size_t segments = breakpoints.size() + 1;
    // With a memory the sums are formed as scans need them; `fresh`: a
    // segment's sums are its own, not updated by a move.
    const bool lazy = memory != nullptr && !memory->standing.empty();
    std::vector<SegmentSums> sums(segments);
    std::vector<bool> summed(segments, false);
    std::vector<double> stretch;
    const auto beginOf = [&](std::size_t s) { return s == 0 ? std::int64_t{0} : breakpoints[s - 1]; };
    const auto endOf = [&](std::size_t s) { return s < breakpoints.size() ? breakpoints[s] : trace.count; };
    // Segment s and, where every scan runs (without weights), those after
    // it up to a stretch (stretchFrom), four side by side
    // (unweightedSegmentSums: the doubles of sumsOf), just before the scans
    // read the same samples again: one pass over the trace from memory, not
    // two. The first sweep scans in order, so none of them has moved yet.
    const auto sum = [&](std::size_t s) {
        if (lazy || !trace.weights.empty()) {
            sums[s] = sumsOf(trace, beginOf(s), endOf(s));
            summed[s] = true;
            return;
        }
        const std::size_t last = stretchFrom(trace, breakpoints, s);
        stretch.resize(last - s);
        unweightedSegmentSums(trace, breakpoints, s, last, stretch.data());
        for (std::size_t t = s; t < last; ++t) {
            sums[t].weight = static_cast<double>(endOf(t) - beginOf(t));
            sums[t].sum = stretch[t - s];
            summed[t] = true;
        }
    };
    std::vector<bool> fresh(segments, true);
    std::vector<PlacementMemory::Standing> standing;
    std::size_t cursor = 0;  // into memory->standing, for the first sweep
    ScanBuffers buffers;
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
            const bool bothFresh = fresh[k] && fresh[k + 1];
            if (bothFresh && lazy && knownToStand(memory->standing, cursor, begin, breakpoints[k], end)) {
                standing.push_back(PlacementMemory::Standing{begin, breakpoints[k], end});
                continue;
            }
            for (const std::size_t s : {k, k + 1}) {
                if (!summed[s]) {
                    sum(s);
                }
            }
            const std::int64_t p =
                bestSplit(trace, begin, end, breakpoints[k], minSegment, sums[k], sums[k + 1], buffers);
            if (p != breakpoints[k]) {
                breakpoints[k] = p;
                moved = true;
                fresh[k] = false;
                fresh[k + 1] = false;
                if (k > 0) {
                    pending[k - 1] = true;
                }
                if (k + 1 < breakpoints.size()) {
                    pending[k + 1] = true;
                }
            } else if (bothFresh && memory != nullptr) {
                standing.push_back(PlacementMemory::Standing{begin, p, end});
            }
        }
        anyMoved = anyMoved || moved;
        if (!moved) {
            break;
        }
    }
    if (memory != nullptr) {
        // Entries come from the first sweep only (a later scan has a moved
        // neighbour), in order of the breakpoints: ascending by `at`.
        memory->standing = std::move(standing);
    }
    return anyMoved;
}
