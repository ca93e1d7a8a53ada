// Internal to the lanes statistic: the kernel that runs several windows of
// ONE trace side by side, lane k carrying the chain of window n_k, and hands
// each chunk of positions to a consumer as soon as it is computed.
//
// Per lane, the operations and their order are those of breakpoint's
// step_statistic.cpp at that lane's window (as in lane_kernel_body.h), so
// lane k's doubles are stepStatistic(trace, n_k)'s bit for bit. What differs
// from the collection kernel is the layout: every lane reads the same trace
// but at its own offsets, the entering sample at i + n_k - 1 and the leaving
// one at i - n_k - 1, each mirrored at the trace's ends. Two streams of rows
// (for WINDOW_ROWS positions at a time) hold them interleaved (row r, slot
// k: lane k's sample for position i0 + r); they are filled W lanes by W positions at a time with
// one load per lane (reversed where the lane reads a mirrored stretch) and
// a transpose, one by one only where a lane's block straddles an end. The
// sample at i - 1 is the same for every lane and is broadcast.
//
// The results of a chunk go into a small buffer, interleaved like the rows
// (WINDOW_CHUNK rows and the two before them, carried over), never into an
// array of the trace's length: stored as they come, without the transpose
// a buffer per lane would need. While they are still in registers, every
// lane's positions are tested for candidates (|value| reaches the
// consumer's bound and peaks), all lanes at once, and each block of W
// positions gets a lane's flags, one bit per position that passes; the
// consumer takes those positions as they are, without a second test (at
// short windows few positions of a noisy trace reach the bound; at long
// ones many do, but only about one in four of those peaks).
//
// Cost (AVX2, 8 lanes, 10^6 samples, measured on a Zen 3): a pass of 8
// windows takes about 8 ms, against about 3.5 ms for each window's
// stepStatistic alone and nearly as much again for its scan. The loop is
// bound by its instructions, not by the chain's latency nor the divider: a
// pass of 4, 8, 12 or 16 lanes costs about the same per vector of lanes.
// Of a pass, the interleaving of the two streams takes about a third, the
// candidate test a quarter, the divisions a seventh. Leaving out the test
// and the divisions in blocks where no value reaches the bound would pay
// only at short windows: on a trace with a step every 100 samples, 72 % of
// the blocks of windows 2 to 16 have none, 1 % of those of windows 32 to
// 256, none beyond. A pass costs the same however many of its lanes carry a
// window.
//
// At 10^7 samples (AVX2, one core of a busy EPYC; bench/windows_pass) a
// pass of windows 2 to 256 takes about 87-90 ms, of 512 to 65536 about
// 105-110 ms, of 2^17 to 2^21 about 125-140 ms: a long window's entering
// and leaving samples lie up to 2 x 2^21 samples apart, two streams per
// window from memory rather than the caches. Tried there, none faster
// beyond the run-to-run spread: asking for the far samples ahead (software
// prefetch, 512 positions), dealing the long windows over all passes (the
// cost follows the number of far streams, not the pass they are in), and
// settling once per stretch of rows where each lane reads a mirrored
// stretch from instead of load by load (an upper bound, every mirrored
// read made a plain one, gained under 10 ms on the long pass). What did
// gain: running a ladder's lanes shifted in time, so that they share their
// streams (lane_kernel_shifted_windows.h; about 12 % on the pass of 512 to
// 65536, 8 % on the long one).
#ifndef ENGINE_LANE_KERNEL_WINDOWS_H
#define ENGINE_LANE_KERNEL_WINDOWS_H

#include "lane_kernel_body.h"

#include <limits>

#define LANES_INLINE inline __attribute__((always_inline))
#define LANES_UNROLL _Pragma("GCC unroll 16")

namespace engine::lanes {

template <int W, class T, std::size_t... J>
LANES_INLINE T reversed(const T& x, std::index_sequence<J...>)
{
    return __builtin_shufflevector(x, x, (W - 1 - static_cast<int>(J))...);
}

// The W samples of positions p .. p + W - 1 of the trace, mirrored at both
// ends, in order; `from` is the array read (signal or weights).
template <int W>
LANES_INLINE typename Vector<W>::type mirroredRun(const double* from, std::int64_t p, std::int64_t count)
{
    using T = typename Vector<W>::type;
    const std::int64_t q = p + W - 1;
    if (p >= 0 && q < count)
        return load<T>(from + p);
    if constexpr (W == 1) {
        return from[mirrored(p, count)];
    } else {
        // Wholly below 0 (samples -p-1 down to -q-1) or wholly beyond the
        // end (2 count - 1 - p down to 2 count - 1 - q): one load, reversed.
        if (q < 0 && -p - 1 < count)
            return reversed<W>(load<T>(from + (-q - 1)), std::make_index_sequence<W>());
        if (p >= count && 2 * count - 1 - q >= 0)
            return reversed<W>(load<T>(from + (2 * count - 1 - q)), std::make_index_sequence<W>());
        double values[W];
        for (int t = 0; t < W; ++t) {
            const std::int64_t m = mirrored(p + t, count);
            values[t] = m < 0 ? 0.0 : from[m];
        }
        return load<T>(values);
    }
}

template <class T>
LANES_INLINE T splat(double value)
{
    if constexpr (std::is_same_v<T, double>) {
        return value;
    } else {
        T v;
        LANES_UNROLL
        for (int k = 0; k < static_cast<int>(sizeof(T) / sizeof(double)); ++k)
            v[k] = value;
        return v;
    }
}

// Rows for positions i0 .. i1 - 1: slot k of row r holds the sample at
// i0 + r + offset[k] (times its weight in the weighted form, the weight in
// wRows), mirrored.
// One block of W positions from i for the W lanes of vector v (their
// offsets in o): loads, transposed into rows. Inside: every sample read
// lies within the trace.
template <int W, int V, bool Weighted, bool Inside>
LANES_INLINE void fillBlock(const WindowGroup& g, const std::int64_t* o, std::int64_t i, double* x,
                            double* w)
{
    constexpr int G = W * V;
    using T = typename Vector<W>::type;
    T xs[W];
    LANES_UNROLL
    for (int t = 0; t < W; ++t)
        xs[t] = Inside ? load<T>(g.signal + i + o[t]) : mirroredRun<W>(g.signal, i + o[t], g.count);
    transpose<W>(xs);
    if constexpr (Weighted) {
        T ws[W];
        LANES_UNROLL
        for (int t = 0; t < W; ++t)
            ws[t] = Inside ? load<T>(g.weights + i + o[t]) : mirroredRun<W>(g.weights, i + o[t], g.count);
        transpose<W>(ws);
        LANES_UNROLL
        for (int t = 0; t < W; ++t) {
            store(x + t * G, xs[t] * ws[t]);
            store(w + t * G, ws[t]);
        }
    } else {
        LANES_UNROLL
        for (int t = 0; t < W; ++t)
            store(x + t * G, xs[t]);
    }
}

// Rows for positions i0 .. i1 - 1: slot k of row r holds the sample at
// i0 + r + offset[k] (times its weight in the weighted form, the weight in
// wRows), mirrored. Only the vectors of slots from firstVector up to
// endVector - 1 are filled in whole blocks (the others keep what they held;
// a last run of fewer than W positions gets every slot).
template <int W, int V, bool Weighted>
LANES_INLINE void fillOffsetRows(const WindowGroup& g, const std::int64_t* offset, std::int64_t i0,
                                 std::int64_t i1, double* xRows, double* wRows, int firstVector = 0,
                                 int endVector = V)
{
    constexpr int G = W * V;
    const std::int64_t blocksEnd = i0 + (i1 - i0) / W * W;
    LANES_UNROLL
    for (int v = 0; v < V; ++v) {
        if (v < firstVector || v >= endVector)
            continue;
        const std::int64_t* o = offset + v * W;
        std::int64_t low = o[0], high = o[0];
        for (int t = 1; t < W; ++t) {
            low = std::min(low, o[t]);
            high = std::max(high, o[t]);
        }
        // The whole chunk within the trace for these W lanes: plain loads.
        if (i0 + low >= 0 && blocksEnd - 1 + high < g.count) {
            for (std::int64_t i = i0; i < blocksEnd; i += W)
                fillBlock<W, V, Weighted, true>(g, o, i, xRows + (i - i0) * G + v * W,
                                                wRows + (i - i0) * G + v * W);
        } else {
            for (std::int64_t i = i0; i < blocksEnd; i += W)
                fillBlock<W, V, Weighted, false>(g, o, i, xRows + (i - i0) * G + v * W,
                                                 wRows + (i - i0) * G + v * W);
        }
    }
    for (std::int64_t i = blocksEnd; i < i1; ++i) {
        double* x = xRows + (i - i0) * G;
        double* w = wRows + (i - i0) * G;
        for (int k = 0; k < G; ++k) {
            const std::int64_t m = mirrored(i + offset[k], g.count);
            if constexpr (Weighted) {
                x[k] = m < 0 ? 0.0 : g.signal[m] * g.weights[m];
                w[k] = m < 0 ? 0.0 : g.weights[m];
            } else {
                x[k] = m < 0 ? 0.0 : g.signal[m];
            }
        }
    }
}

template <int W>
struct Bits;
template <>
struct Bits<1> {
    using type = std::int64_t;
};
template <>
struct Bits<2> {
    typedef long long type __attribute__((vector_size(16)));
};
template <>
struct Bits<4> {
    typedef long long type __attribute__((vector_size(32)));
};
template <>
struct Bits<8> {
    typedef long long type __attribute__((vector_size(64)));
};

// Per lane, all ones where a > b (a < b, a >= b, a <= b), else 0.
template <int W, class T, class U>
LANES_INLINE typename Bits<W>::type greater(const T& a, const U& b)
{
    if constexpr (W == 1)
        return a > b ? -1 : 0;
    else
        return static_cast<typename Bits<W>::type>(a > b);
}

template <int W, class T, class U>
LANES_INLINE typename Bits<W>::type atLeast(const T& a, const U& b)
{
    if constexpr (W == 1)
        return a >= b ? -1 : 0;
    else
        return static_cast<typename Bits<W>::type>(a >= b);
}

// Per lane, 1 where x is not 0, else 0.
template <int W, class M>
LANES_INLINE M anyBit(const M& x)
{
    if constexpr (W == 1)
        return x != 0 ? 1 : 0;
    else
        return static_cast<M>(x != M{}) & (M{} + 1);
}

// The candidate test of CandidateScan::visit (candidates.h) for all lanes
// at once, position by position: value x at position p is a candidate where
//   x > 0, |x| >= bound, x > s(p-1) and not s(p+1) > x   (a peak), or
//   x <= 0, |x| >= bound, x < s(p-1) and not s(p+1) < x  (a trough).
// The first two conditions of each are one comparison: x >= upBound with
// upBound the larger of the bound and the least positive double, x <=
// downBound = -max(bound, 0); NaN passes neither, as in the scan. Whether
// the statistic rises (falls) into p is carried from one position to the
// next.
template <int W>
struct CandidateTest {
    using T = typename Vector<W>::type;
    using M = typename Bits<W>::type;
    T value;     // s(p)
    M rises;     // s(p) > s(p-1)
    M falls;     // s(p) < s(p-1)

    // The next value s(p+1): the mask of p, and p + 1 becomes p.
    LANES_INLINE M next(const T& after, double upBound, double downBound)
    {
        const M risesNext = greater<W>(after, value);
        const M fallsNext = greater<W>(value, after);
        const M found = (atLeast<W>(value, upBound) & rises & ~risesNext) |
                        (atLeast<W>(downBound, value) & falls & ~fallsNext);
        value = after;
        rises = risesNext;
        falls = fallsNext;
        return found;
    }
};

// One block of W positions of every lane (values r[v][t] for the block's
// positions, lane v * W + t): the candidates among the positions before
// each, whose neighbours after are known now, into the block's flags (bit t
// of a lane's flags for the position t before the block's t-th) and their
// summary bit, and the values into the output rows from `out` on.
// Only vectors VA .. VB - 1 are recorded (the others' lanes are idle).
template <int W, int V, class T, int VA = 0, int VB = V>
LANES_INLINE void recordBlock(CandidateTest<W> (&tests)[V], const T (&r)[V][W], std::int64_t block,
                              double upBound, double downBound, std::int64_t* flags, std::int64_t* summary,
                              double* out)
{
    constexpr int G = W * V;
    using M = typename Bits<W>::type;
    LANES_UNROLL
    for (int v = VA; v < VB; ++v) {
        const M one = M{} + 1;
        auto found = tests[v].next(r[v][0], upBound, downBound) & one;
        LANES_UNROLL
        for (int t = 1; t < W; ++t)
            found |= (tests[v].next(r[v][t], upBound, downBound) & one) << t;
        std::memcpy(flags + block * G + v * W, &found, sizeof found);
        M flagged;
        std::int64_t* word = summary + block / 64 * G + v * W;
        std::memcpy(&flagged, word, sizeof flagged);
        flagged |= anyBit<W>(found) << (block % 64);
        std::memcpy(word, &flagged, sizeof flagged);
        LANES_UNROLL
        for (int t = 0; t < W; ++t)
            store(out + t * G + v * W, r[v][t]);
    }
}

// Block `block` of every lane to be looked at whole: all its flags set,
// which no W bits of positions are, and its summary bit.
template <int G>
LANES_INLINE void markBlockWhole(std::int64_t block, std::int64_t* flags, std::int64_t* summary)
{
    for (int k = 0; k < G; ++k) {
        flags[block * G + k] = -1;
        summary[block / 64 * G + k] |= std::int64_t{1} << (block % 64);
    }
}

// The two chains, now with a window per lane. Rows: e (leaving) and d
// (entering), G doubles per position; the moving sample comes broadcast.
template <int W, int V>
struct UnweightedWindowChains {
    using T = typename Vector<W>::type;
    T difference[V];
    T q[V];

    LANES_INLINE void start(const WindowGroup& g, double*, double*)
    {
        LANES_UNROLL
        for (int v = 0; v < V; ++v) {
            difference[v] = T{};
            double qs[W];
            for (int t = 0; t < W; ++t)
                qs[t] = std::sqrt(static_cast<double>(2 * g.windows[v * W + t]));
            q[v] = load<T>(qs);
        }
    }

    LANES_INLINE T step(int v, const double* d, const double* e, const double*, const double*,
                        double movingSample, double)
    {
        difference[v] = ((difference[v] + load<T>(d + v * W)) + load<T>(e + v * W)) - splat<T>(2.0 * movingSample);
        return difference[v] / q[v];
    }
};

template <int W, int V>
struct WeightedWindowChains {
    using T = typename Vector<W>::type;
    T negatedLeftSum[V], rightSum[V], leftWeight[V], rightWeight[V];
    T scale[V];

    // Each lane's first window summed from its first sample on, as the
    // single-trace code does; lanes past their window add nothing (+0.0
    // leaves a sum that started at +0.0 as it is, NaN and infinities too).
    LANES_INLINE void start(const WindowGroup& g, double* xRows, double* wRows)
    {
        constexpr int G = W * V;
        std::int64_t longest = 0;
        for (int k = 0; k < G; ++k)
            longest = std::max(longest, g.windows[k]);
        LANES_UNROLL
        for (int v = 0; v < V; ++v)
            rightWeight[v] = rightSum[v] = T{};
        for (std::int64_t j0 = 0; j0 < longest; j0 += WINDOW_ROWS) {
            const std::int64_t j1 = std::min(longest, j0 + WINDOW_ROWS);
            for (std::int64_t j = j0; j < j1; ++j)
                for (int k = 0; k < G; ++k) {
                    const bool inside = j < g.windows[k];
                    xRows[(j - j0) * G + k] = inside ? g.weights[j] * g.signal[j] : 0.0;
                    wRows[(j - j0) * G + k] = inside ? g.weights[j] : 0.0;
                }
            for (std::int64_t r = 0; r < j1 - j0; ++r)
                LANES_UNROLL
                for (int v = 0; v < V; ++v) {
                    rightWeight[v] = rightWeight[v] + load<T>(wRows + r * G + v * W);
                    rightSum[v] = rightSum[v] + load<T>(xRows + r * G + v * W);
                }
        }
        LANES_UNROLL
        for (int v = 0; v < V; ++v) {
            leftWeight[v] = rightWeight[v];
            negatedLeftSum[v] = -rightSum[v];
            double scales[W];
            for (int t = 0; t < W; ++t)
                scales[t] = std::sqrt(static_cast<double>(g.windows[v * W + t] / 2));
            scale[v] = load<T>(scales);
        }
    }

    LANES_INLINE T step(int v, const double* d, const double* e, const double* dw, const double* ew,
                        double moving, double movingWeight)
    {
        const T leaving = load<T>(e + v * W);
        const T leavingWeight = load<T>(ew + v * W);
        const T entering = load<T>(d + v * W);
        const T enteringWeight = load<T>(dw + v * W);
        negatedLeftSum[v] = negatedLeftSum[v] + (leaving - splat<T>(moving));
        rightSum[v] = rightSum[v] + (entering - splat<T>(moving));
        leftWeight[v] = leftWeight[v] + (splat<T>(movingWeight) - leavingWeight);
        rightWeight[v] = rightWeight[v] + (enteringWeight - splat<T>(movingWeight));
        return (negatedLeftSum[v] / leftWeight[v] + rightSum[v] / rightWeight[v]) * scale[v];
    }
};

// Scratch of a window group: the two streams (signal and, weighted,
// weights), then each lane's output buffer, then the flags, then their
// summary.
// Rows of the output buffer: the chunk's positions and the two before them.
constexpr std::size_t windowOutputRows = static_cast<std::size_t>(WINDOW_CHUNK) + 8;

// The unweighted pass with its lanes shifted in time to share their
// streams, where that pays (lane_kernel_shifted_windows.h).
inline bool windowsRunShifted(const WindowGroup& g, int vectors);
template <int W, int V>
LANES_INLINE void runShiftedWindowGroup(const WindowGroup& g, double* rows);

template <int W, int V, class Chains>
LANES_INLINE void runWindowGroup(const WindowGroup& g, double* rows)
{
    constexpr int G = W * V;
    constexpr bool weighted = !std::is_same_v<Chains, UnweightedWindowChains<W, V>>;
    if constexpr (!weighted)
        if (windowsRunShifted(g, V)) {
            runShiftedWindowGroup<W, V>(g, rows);
            return;
        }
    using T = typename Vector<W>::type;
    constexpr std::size_t stream = static_cast<std::size_t>(WINDOW_ROWS) * G;
    double* eRows = rows;
    double* dRows = rows + stream;
    double* ewRows = rows + 2 * stream;
    double* dwRows = rows + 3 * stream;
    double* outputs = rows + 4 * stream;
    // flags[b * G + k]: the positions of block b of the chunk where lane k
    // has a candidate; bit b % 64 of summary[b / 64 * G + k]: whether it
    // has one in block b (64 blocks in a word, which the scan takes whole).
    auto* flags = reinterpret_cast<std::int64_t*>(outputs + windowOutputRows * G);
    constexpr std::int64_t blocks = WINDOW_CHUNK / W;
    constexpr std::int64_t summaryWords = (blocks + 63) / 64;
    std::int64_t* summary = flags + blocks * G;

    std::int64_t entering[G], leaving[G];
    for (int k = 0; k < G; ++k) {
        entering[k] = g.windows[k] - 1;
        leaving[k] = -g.windows[k] - 1;
        // Before position 1: nothing, then the statistic's 0 at position 0.
        outputs[k] = 0.0;
        outputs[G + k] = 0.0;
    }
    Chains chains;
    chains.start(g, eRows, ewRows);
    // The candidate tests start at position 0 (never a candidate: 0 there).
    CandidateTest<W> tests[V];
    LANES_UNROLL
    for (int v = 0; v < V; ++v)
        tests[v] = CandidateTest<W>{T{}, {}, {}};
    const double upBound = std::max(g.bound, std::numeric_limits<double>::denorm_min());
    const double downBound = -std::max(g.bound, 0.0);
    for (std::int64_t i0 = 1; i0 < g.count; i0 += WINDOW_CHUNK) {
        const std::int64_t i1 = std::min(i0 + WINDOW_CHUNK, g.count);
        std::memset(flags, 0, sizeof(std::int64_t) * static_cast<std::size_t>(blocks * G));
        std::memset(summary, 0, sizeof(std::int64_t) * static_cast<std::size_t>(summaryWords * G));
        std::int64_t i = i0;
        // The rows for WINDOW_ROWS positions from j0 at a time (a multiple
        // of W: the blocks stay those of the chunk).
        for (std::int64_t j0 = i0; j0 < i1; j0 += WINDOW_ROWS) {
            const std::int64_t j1 = std::min(j0 + WINDOW_ROWS, i1);
            fillOffsetRows<W, V, weighted>(g, leaving, j0, j1, eRows, ewRows);
            fillOffsetRows<W, V, weighted>(g, entering, j0, j1, dRows, dwRows);
            for (; i + W <= j1; i += W) {
                const std::int64_t row = (i - j0) * G;
                T r[V][W];
                LANES_UNROLL
                for (int t = 0; t < W; ++t) {
                    const std::int64_t at = row + t * G;
                    const double moving = weighted ? g.signal[i + t - 1] * g.weights[i + t - 1] : g.signal[i + t - 1];
                    const double movingWeight = weighted ? g.weights[i + t - 1] : 0.0;
                    LANES_UNROLL
                    for (int v = 0; v < V; ++v)
                        r[v][t] = chains.step(v, dRows + at, eRows + at, dwRows + at, ewRows + at, moving,
                                              movingWeight);
                }
                recordBlock<W, V>(tests, r, (i - i0) / W, upBound, downBound, flags, summary,
                                  outputs + (2 + i - i0) * G);
            }
            // The last positions of the trace, fewer than W: their block is
            // looked at whole (all flags set, which no W bits of positions are).
            if (i < j1)
                markBlockWhole<G>((i - i0) / W, flags, summary);
            for (; i < j1; ++i) {
                const std::int64_t at = (i - j0) * G;
                const double moving = weighted ? g.signal[i - 1] * g.weights[i - 1] : g.signal[i - 1];
                const double movingWeight = weighted ? g.weights[i - 1] : 0.0;
                LANES_UNROLL
                for (int v = 0; v < V; ++v)
                    store(outputs + (2 + i - i0) * G + v * W,
                          chains.step(v, dRows + at, eRows + at, dwRows + at, ewRows + at, moving, movingWeight));
            }
        }
        for (int k = 0; k < g.lanes; ++k)
            g.sink(g.context, WindowChunk{g.firstLane + k, i0, i1, outputs + k, G, flags + k, summary + k, G, W});
        std::memmove(outputs, outputs + (i1 - i0) * G, sizeof(double) * 2 * G);
    }
}

}  // namespace engine::lanes

#include "lane_kernel_shifted_windows.h"

#undef LANES_UNROLL
#undef LANES_INLINE

#endif  // ENGINE_LANE_KERNEL_WINDOWS_H
