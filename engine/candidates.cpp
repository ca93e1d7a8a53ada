#include "candidates.h"

#include "exact_math.h"
#include "huge_pages.h"

#include "worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define CANDIDATES_SSE2 1
#include <emmintrin.h>
#endif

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

void CandidateScan::keep(std::int64_t i, double size, bool up)
{
    std::vector<Candidate>& candidates = *out_;
    const int side = up ? 1 : 0;
    const double strength = size / deviation_;
    const std::int64_t last = lastKept_[side];
    if (last >= 0 && i - candidates[last].position < window_) {
        if (strength > candidates[last].strength) {
            candidates[last] = Candidate{i, window_, strength};
        }
        return;
    }
    lastKept_[side] = static_cast<std::int64_t>(candidates.size());
    if (candidates.size() == candidates.capacity()) {
        reserveHugePages(candidates, 2 * candidates.size() + 64);
    }
    candidates.push_back(Candidate{i, window_, strength});
}

void CandidateScan::visitRun(std::int64_t first, const double* at, std::int64_t n)
{
    std::int64_t i = 0;
#ifdef CANDIDATES_SSE2
    // Sixty-four positions' tests into one mask, then the few that pass.
    const __m128d zero = _mm_setzero_pd();
    const __m128d bound = _mm_set1_pd(bound_);
    const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    while (i + 2 <= n) {
        const std::int64_t from = i;
        const std::int64_t to = std::min<std::int64_t>(n & ~std::int64_t{1}, from + 64);
        std::uint64_t passes = 0;
        for (; i < to; i += 2) {
            const __m128d value = _mm_loadu_pd(at + i);
            const __m128d before = _mm_loadu_pd(at + i - 1);
            const __m128d after = _mm_loadu_pd(at + i + 1);
            const __m128d up = _mm_cmpgt_pd(value, zero);
            const __m128d upPeak = _mm_andnot_pd(_mm_cmpgt_pd(after, value), _mm_cmpgt_pd(value, before));
            const __m128d downPeak = _mm_andnot_pd(_mm_cmplt_pd(after, value), _mm_cmplt_pd(value, before));
            const __m128d peak = _mm_or_pd(_mm_and_pd(up, upPeak), _mm_andnot_pd(up, downPeak));
            const __m128d large = _mm_cmpge_pd(_mm_and_pd(value, magnitudeBits), bound);
            const auto bits = static_cast<std::uint64_t>(_mm_movemask_pd(_mm_and_pd(peak, large)));
            passes = passes | (bits << (i - from));
        }
        while (passes != 0) {
            const int k = __builtin_ctzll(passes);
            passes = passes & (passes - 1);
            const double value = at[from + k];
            keep(first + from + k, magnitude(value), value > 0.0);
        }
    }
#endif
    for (; i < n; ++i) {
        visit(first + i, at[i - 1], at[i], at[i + 1]);
    }
}

void scanCandidates(const PreparedTrace& trace, std::int32_t window, double deviation,
                    double threshold, const double* statistic, std::vector<Candidate>& candidates)
{
    const std::int64_t count = trace.count;
    if (window < 1 || window > count || count < 2) {
        return;
    }
    CandidateScan scan(window, deviation, threshold, candidates);
    scan.visitRun(1, statistic + 1, count - 2);
    scan.visit(count - 1, statistic[count - 2], statistic[count - 1], 0.0);
}

namespace {

// The scans of one group of windows, each into its own candidates.
struct GroupScans {
    std::int64_t count;
    std::vector<CandidateScan> scans;
    std::vector<std::vector<Candidate>> found;
};

// One chunk of one window: the positions from first - 1 (the chunk
// before's last, whose value after is here now) up to end - 2 that the
// kernel flagged, kept in order without a second test (its test is
// CandidateScan's), and at the trace's end its last position too. A block
// the kernel did not test (all its flags set) is scanned position by
// position.
void scanChunk(void* context, const engine::WindowChunk& chunk)
{
    auto& group = *static_cast<GroupScans*>(context);
    CandidateScan& scan = group.scans[static_cast<std::size_t>(chunk.lane)];
    const auto at = [&](std::int64_t p) { return chunk.values[(p - chunk.first + 2) * chunk.valueStride]; };
    const std::int64_t last = chunk.end - 1;
    const std::int64_t blocks = (last - (chunk.first - 1) + chunk.block - 1) / chunk.block;
    // The flagged blocks of 64 at a time from their summary, in order, and
    // in each its flagged positions.
    const std::int64_t* flags = chunk.flags;
    const std::int64_t stride = chunk.flagStride;
    for (std::int64_t base = 0; base < blocks; base += 64) {
        auto flagged = static_cast<std::uint64_t>(chunk.summary[base / 64 * stride]);
        while (flagged != 0) {
            const std::int64_t b = base + __builtin_ctzll(flagged);
            flagged = flagged & (flagged - 1);
            const std::int64_t from = chunk.first - 1 + b * chunk.block;
            const std::int64_t word = flags[b * stride];
            if (word == -1) {
                const std::int64_t begin = std::max<std::int64_t>(from, 1);
                const std::int64_t to = std::min(from + chunk.block, last);
                // The values side by side, with their neighbours, a piece at
                // a time.
                for (std::int64_t start = begin; start < to; start += 64) {
                    const std::int64_t n = std::min<std::int64_t>(to - start, 64);
                    double run[66];
                    for (std::int64_t p = start - 1; p <= start + n; ++p) {
                        run[p - start + 1] = at(p);
                    }
                    scan.visitRun(start, run + 1, n);
                }
                continue;
            }
            for (auto positions = static_cast<std::uint64_t>(word); positions != 0;
                 positions = positions & (positions - 1)) {
                const std::int64_t p = from + __builtin_ctzll(positions);
                scan.keepPeak(p, at(p));
            }
        }
    }
    if (chunk.end == group.count) {
        scan.visit(last, at(last - 1), at(last), 0.0);
    }
}

}  // namespace

void windowCandidates(const PreparedTrace& trace, const std::vector<std::int32_t>& windows,
                      double deviation, double threshold, unsigned threads,
                      std::vector<Candidate>& candidates, engine::LaneKernel kernel)
{
    std::vector<std::int32_t> used;
    for (const std::int32_t window : windows) {
        if (window >= 1 && window <= trace.count) {
            used.push_back(window);
        }
    }
    if (trace.count < 2 || used.empty()) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(engine::laneGroupSize(kernel));
    const std::size_t groups = (used.size() + size - 1) / size;
    const unsigned workers = engine::poolThreads(threads, groups);
    std::vector<GroupScans> scans(groups);
    std::unique_ptr<engine::LaneScratch[]> scratch(new engine::LaneScratch[workers]);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t first = g * size;
        const std::size_t last = std::min(used.size(), first + size);
        scans[g].count = trace.count;
        scans[g].found.resize(last - first);
        for (std::size_t k = first; k < last; ++k) {
            scans[g].scans.emplace_back(used[k], deviation, threshold, scans[g].found[k - first]);
        }
    }
    const double bound = threshold * deviation;
    const double* weights = trace.weights.empty() ? nullptr : trace.weights.data();
    const engine::PoolOutcome outcome = engine::runItems(groups, threads, [&](std::size_t g, unsigned worker) {
        const std::size_t first = g * size;
        const std::span<const std::int32_t> group(used.data() + first, scans[g].scans.size());
        return engine::stepStatisticWindows(trace.z, weights, static_cast<std::int32_t>(trace.count), group,
                                            bound, scanChunk, &scans[g], scratch[worker], kernel);
    });
    if (outcome.status != 0) {
        throw std::bad_alloc();
    }
    std::size_t total = candidates.size();
    for (const GroupScans& group : scans) {
        for (const std::vector<Candidate>& found : group.found) {
            total = total + found.size();
        }
    }
    reserveHugePages(candidates, total);
    for (GroupScans& group : scans) {
        for (std::vector<Candidate>& found : group.found) {
            candidates.insert(candidates.end(), found.begin(), found.end());
            std::vector<Candidate>().swap(found);
        }
    }
}

namespace {

// The order of settleCandidates: by position, then the stronger, then the
// shorter window. No two different candidates tie in it, so every sort by
// it gives the same sequence.
bool settlesBefore(const Candidate& a, const Candidate& b)
{
    if (a.position != b.position) {
        return a.position < b.position;
    }
    if (a.strength != b.strength) {
        return a.strength > b.strength;
    }
    return a.window < b.window;
}

// Sorts by position alone, keeping the given order among equal positions,
// over positions 0 .. limit - 1, through `other` (room for as many): linear
// time, against n log n comparisons for a full sort; the windows'
// candidates are many, and each window's come nearly in order anyway.
//
// Candidates that fit in the last-level cache (up to CACHED_BYTES) take a
// least-significant-digit radix sort: digits sharing the bits of the
// positions evenly, each at most WIDEST_DIGIT wide, all counted in one pass.
// More take one pass by the highest bits first, into buckets of positions
// that each hold about BUCKET_BYTES of candidates, and then that sort within
// each bucket while it is in a core's cache: two passes over the whole from
// memory instead of a count and a pass per digit (at 10^7 samples three).
// Every stable sort by position gives the same order.
constexpr int WIDEST_DIGIT = 11;
constexpr int WIDEST_SPLIT = 8;  // the highest bits' pass writes to at most 2^8 buckets
constexpr std::size_t BUCKET_BYTES = std::size_t{1} << 18;
constexpr std::size_t CACHED_BYTES = std::size_t{1} << 24;

// Sorts from[0 .. n) stably by bits shift .. shift + bits - 1 of the
// position, passing between `from` and `to`; true where it ends in `to`.
bool sortByBits(Candidate* from, Candidate* to, std::size_t n, int shift, int bits)
{
    const int digits = (bits + WIDEST_DIGIT - 1) / WIDEST_DIGIT;
    const int width = (bits + digits - 1) / digits;
    const std::size_t buckets = std::size_t{1} << width;
    const std::uint64_t mask = buckets - 1;
    std::vector<std::size_t> start(static_cast<std::size_t>(digits) * buckets, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t position = static_cast<std::uint64_t>(from[k].position) >> shift;
        for (int d = 0; d < digits; ++d) {
            start[static_cast<std::size_t>(d) * buckets + ((position >> (d * width)) & mask)] += 1;
        }
    }
    for (int d = 0; d < digits; ++d) {
        std::size_t* at = start.data() + static_cast<std::size_t>(d) * buckets;
        std::size_t total = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t size = at[b];
            at[b] = total;
            total = total + size;
        }
        const int digitShift = shift + d * width;
        for (std::size_t k = 0; k < n; ++k) {
            to[at[(static_cast<std::uint64_t>(from[k].position) >> digitShift) & mask]++] = from[k];
        }
        std::swap(from, to);
    }
    return digits % 2 == 1;
}

void radixSortByPosition(std::vector<Candidate>& values, std::vector<Candidate>& other, std::int64_t limit)
{
    int bits = 0;
    while (bits < 63 && (limit - 1) >> bits > 0) {
        bits = bits + 1;
    }
    if (bits == 0) {
        return;
    }
    const std::size_t n = values.size();
    other.resize(n);
    int high = 0;
    const std::size_t bytes = n * sizeof(Candidate);
    while (bytes > CACHED_BYTES && high < WIDEST_SPLIT && high + 1 < bits && (bytes >> high) > BUCKET_BYTES) {
        high = high + 1;
    }
    if (high == 0) {
        if (sortByBits(values.data(), other.data(), n, 0, bits)) {
            values.swap(other);
        }
        return;
    }
    const int low = bits - high;
    std::vector<std::size_t> start((std::size_t{1} << high) + 1, 0);
    for (const Candidate& c : values) {
        start[(static_cast<std::uint64_t>(c.position) >> low) + 1] += 1;
    }
    for (std::size_t b = 1; b < start.size(); ++b) {
        start[b] = start[b] + start[b - 1];
    }
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const Candidate& c : values) {
        other[next[static_cast<std::uint64_t>(c.position) >> low]++] = c;
    }
    // Every bucket takes the same number of passes, so all end in one array.
    bool inValues = false;
    for (std::size_t b = 0; b + 1 < start.size(); ++b) {
        inValues = sortByBits(other.data() + start[b], values.data() + start[b], start[b + 1] - start[b], 0, low);
    }
    if (!inValues) {
        values.swap(other);
    }
}

}  // namespace

void settleCandidates(const PreparedTrace& trace, std::vector<Candidate>& candidates)
{
    std::int64_t firstValid = 0;
    while (firstValid < trace.count && !(trace.weight(firstValid) > 0.0)) {
        firstValid = firstValid + 1;
    }
    std::vector<Candidate> kept;
    reserveHugePages(kept, candidates.size());
    for (Candidate c : candidates) {
        while (c.position < trace.count && !(trace.weight(c.position) > 0.0)) {
            c.position = c.position + 1;
        }
        if (c.position > firstValid && c.position < trace.count) {
            kept.push_back(c);
        }
    }
    // Candidates that come in order already but for a few added at the end
    // (placements that joined them) take a merge; many in any order a radix
    // sort by position, each position's first in the order then picked
    // among its few; few a plain sort. Each gives the order's sequence.
    std::size_t sorted = 1;
    while (sorted < kept.size() && settlesBefore(kept[sorted - 1], kept[sorted])) {
        sorted = sorted + 1;
    }
    constexpr std::size_t FEW = 256;
    if (sorted >= kept.size()) {
        // In order.
    } else if (kept.size() - sorted <= kept.size() / 8 || kept.size() <= FEW) {
        std::sort(kept.begin() + static_cast<std::ptrdiff_t>(sorted), kept.end(), settlesBefore);
        std::inplace_merge(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(sorted), kept.end(),
                           settlesBefore);
    } else {
        radixSortByPosition(kept, candidates, trace.count);
    }
    std::size_t out = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (out == 0 || kept[k].position != kept[out - 1].position) {
            kept[out] = kept[k];
            out = out + 1;
        } else if (settlesBefore(kept[k], kept[out - 1])) {
            kept[out - 1] = kept[k];
        }
    }
    kept.resize(out);
    candidates.swap(kept);
}

std::vector<Candidate> candidatesHolding(const PreparedTrace& trace, const std::vector<Candidate>& candidates,
                                         double deviation, double threshold, std::vector<double>& sums)
{
    // sums[2 j], sums[2 j + 1]: the weight and the weighted z of samples
    // 0 .. j - 1.
    const std::size_t count = static_cast<std::size_t>(trace.count);
    sums.resize(2 * (count + 1));
    double weight = 0.0;
    double value = 0.0;
    sums[0] = 0.0;
    sums[1] = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        const double w = trace.weight(static_cast<std::int64_t>(j));
        weight = weight + w;
        value = value + w * trace.z[j];
        sums[2 * j + 2] = weight;
        sums[2 * j + 3] = value;
    }
    const double bound = threshold * deviation;
    const auto holds = [&](std::int64_t i, std::int64_t n) {
        const std::int64_t begin = i - n > 0 ? i - n : 0;
        const std::int64_t end = i + n < trace.count ? i + n : trace.count;
        const double left = sums[2 * i] - sums[2 * begin];
        const double right = sums[2 * end] - sums[2 * i];
        if (!(left > 0.0) || !(right > 0.0)) {
            return false;
        }
        const double difference =
            (sums[2 * end + 1] - sums[2 * i + 1]) / right - (sums[2 * i + 1] - sums[2 * begin + 1]) / left;
        // |difference| / sqrt(1 / left + 1 / right) >= bound, squared.
        return difference * difference * (left * right) >= bound * bound * (left + right);
    };
    std::vector<Candidate> kept;
    for (const Candidate& c : candidates) {
        bool keep = c.strength == 0.0;
        for (std::int64_t n = c.window; !keep && n >= 1; n = n > 2 ? n / 2 : 0) {
            keep = holds(c.position, n);
        }
        if (keep) {
            kept.push_back(c);
        }
    }
    return kept;
}
