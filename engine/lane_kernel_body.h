// Internal to the lanes statistic: the one source of every kernel, a
// template over the lane width W (doubles per vector) and the vectors V kept
// in flight (G = W * V traces per pass). lane_kernels.cpp instantiates it
// inside functions with a target attribute, so each width gets the
// instructions of its processor while the code stays the same.
//
// Everything here is inlined into those functions (always_inline): no
// vector crosses a call, so no function's ABI depends on the width.
//
// Per lane, the operations and their order are those of breakpoint's
// step_statistic.cpp: the vectors only put several such chains side by side.
// GCC's vector extensions do element-wise IEEE arithmetic, and
// -ffp-contract=off keeps every multiply and add separate.
#ifndef ENGINE_LANE_KERNEL_BODY_H
#define ENGINE_LANE_KERNEL_BODY_H

#include "lane_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#define LANES_INLINE inline __attribute__((always_inline))
#define LANES_UNROLL _Pragma("GCC unroll 16")

namespace engine::lanes {

template <int W>
struct Vector;
template <>
struct Vector<1> {
    using type = double;
};
template <>
struct Vector<2> {
    typedef double type __attribute__((vector_size(16)));
};
template <>
struct Vector<4> {
    typedef double type __attribute__((vector_size(32)));
};
template <>
struct Vector<8> {
    typedef double type __attribute__((vector_size(64)));
};

template <class T>
LANES_INLINE T load(const double* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
LANES_INLINE void store(double* p, const T& v)
{
    std::memcpy(p, &v, sizeof v);
}

// Transpose of W vectors of W lanes (lane w of vector t becomes lane t of
// vector w) as log2(W) butterfly stages: stage H pairs vectors a and a + H
// and exchanges their lanes in blocks of H. For W = 4 this is the usual
// unpack and 128-bit permute; for W = 1 nothing.
constexpr long long butterflyLane(int W, int H, bool high, int j)
{
    const bool upper = (j & H) != 0;
    if (high)
        return upper ? W + j : j + H;
    return upper ? W + j - H : j;
}

// The lanes of one output of the stage, from x (0..W-1) and y (W..2W-1).
// __builtin_shufflevector is clang's and GCC's (from 12) alike.
template <int W, int H, bool High, class T, std::size_t... J>
LANES_INLINE T butterfly(const T& x, const T& y, std::index_sequence<J...>)
{
    return __builtin_shufflevector(x, y, butterflyLane(W, H, High, static_cast<int>(J))...);
}

template <int W, int H, class T>
LANES_INLINE void transposeStages(T (&r)[W])
{
    if constexpr (H < W) {
        LANES_UNROLL
        for (int a = 0; a < W; ++a)
            if ((a & H) == 0) {
                const T x = r[a];
                const T y = r[a + H];
                r[a] = butterfly<W, H, false>(x, y, std::make_index_sequence<W>());
                r[a + H] = butterfly<W, H, true>(x, y, std::make_index_sequence<W>());
            }
        transposeStages<W, 2 * H>(r);
    }
}

template <int W, class T>
LANES_INLINE void transpose(T (&r)[W])
{
    transposeStages<W, 1>(r);
}

// Mirror reflection about the half-sample point beyond either end; -1 when
// even that falls outside the trace (only lanes shorter than their group
// reach so far, at positions whose results are never stored).
LANES_INLINE std::int64_t mirrored(std::int64_t j, std::int64_t count)
{
    const std::int64_t m = j < 0 ? -j - 1 : (j >= count ? 2 * count - 1 - j : j);
    return m >= 0 && m < count ? m : -1;
}

// Rows of interleaved samples: row r holds, for every lane k, the value at
// padded position j0 + r at slot k (x, or x * w and w in the weighted form;
// 0 where the lane has no such position). Positions 0 <= j with j + W within
// every lane move in W-by-W transposed blocks, the rest one by one.
template <int W, int V, bool Weighted>
LANES_INLINE void fillRows(const Group& g, std::int64_t j0, std::int64_t j1, double* xRows,
                           double* wRows)
{
    constexpr int G = W * V;
    using T = typename Vector<W>::type;
    auto one = [&](std::int64_t j) {
        double* x = xRows + (j - j0) * G;
        double* w = wRows + (j - j0) * G;
        LANES_UNROLL
        for (int k = 0; k < G; ++k) {
            const GroupLane& lane = g.lanes[k];
            const std::int64_t m = mirrored(j, lane.count);
            if constexpr (Weighted) {
                x[k] = m < 0 ? 0.0 : lane.signal[m] * lane.weights[m];
                w[k] = m < 0 ? 0.0 : lane.weights[m];
            } else {
                x[k] = m < 0 ? 0.0 : lane.signal[m];
            }
        }
    };
    std::int64_t j = j0;
    for (; j < j1 && j < 0; ++j)
        one(j);
    for (; j + W <= j1 && j + W <= g.shortest; j += W) {
        double* x = xRows + (j - j0) * G;
        double* w = wRows + (j - j0) * G;
        LANES_UNROLL
        for (int v = 0; v < V; ++v) {
            T xs[W];
            LANES_UNROLL
            for (int t = 0; t < W; ++t)
                xs[t] = load<T>(g.lanes[v * W + t].signal + j);
            transpose<W>(xs);
            if constexpr (Weighted) {
                T ws[W];
                LANES_UNROLL
                for (int t = 0; t < W; ++t)
                    ws[t] = load<T>(g.lanes[v * W + t].weights + j);
                transpose<W>(ws);
                LANES_UNROLL
                for (int t = 0; t < W; ++t) {
                    store(x + t * G + v * W, xs[t] * ws[t]);
                    store(w + t * G + v * W, ws[t]);
                }
            } else {
                LANES_UNROLL
                for (int t = 0; t < W; ++t)
                    store(x + t * G + v * W, xs[t]);
            }
        }
    }
    for (; j < j1; ++j)
        one(j);
}

// Where the three positions a step reads (d = i + n - 1, e = i - n - 1 and
// i - 1) sit in the rows of the chunk starting at i0 of CHUNK positions at
// most. When the window is short, one run of rows from e to d holds all
// three; otherwise each position has a run of its own.
struct Streams {
    std::int64_t d, e, m;  // row offsets, in doubles, at the chunk's first step
};

template <int W, int V, bool Weighted>
LANES_INLINE Streams fillChunk(const Group& g, std::int64_t i0, std::int64_t i1, double* xRows,
                               double* wRows)
{
    constexpr std::int64_t G = W * V;
    const std::int64_t n = g.window;
    if (n <= CHUNK) {
        fillRows<W, V, Weighted>(g, i0 - n - 1, i1 + n - 1, xRows, wRows);
        return {2 * n * G, 0, n * G};
    }
    const std::int64_t run = CHUNK * G;
    fillRows<W, V, Weighted>(g, i0 + n - 1, i1 + n - 1, xRows, wRows);
    fillRows<W, V, Weighted>(g, i0 - n - 1, i1 - n - 1, xRows + run, wRows + run);
    fillRows<W, V, Weighted>(g, i0 - 1, i1 - 1, xRows + 2 * run, wRows + 2 * run);
    return {0, run, 2 * run};
}

// Stores the block of W positions from i on: r[t] holds position i + t of
// every lane of vector v, interleaved; after the transpose r[w] holds lane
// v * W + w's W positions. Lanes shorter than the block get their part.
template <int W, int V, class T>
LANES_INLINE void storeBlock(const Group& g, int v, std::int64_t i, T (&r)[W], bool whole)
{
    transpose<W>(r);
    LANES_UNROLL
    for (int w = 0; w < W; ++w) {
        const GroupLane& lane = g.lanes[v * W + w];
        if (lane.statistic == nullptr)
            continue;
        if (whole) {
            store(lane.statistic + i, r[w]);
        } else if (i < lane.count) {
            double values[W];
            store(values, r[w]);
            std::memcpy(lane.statistic + i, values,
                        sizeof(double) * static_cast<std::size_t>(std::min<std::int64_t>(W, lane.count - i)));
        }
    }
}

// The state and step of each form, for V vectors of lanes: `step(v, ...)`
// advances vector v by one position, reading its three rows through the
// stream offsets, and returns the statistic there.
template <int W, int V>
struct UnweightedChains {
    using T = typename Vector<W>::type;
    T difference[V];
    double q;

    LANES_INLINE void start(const Group& g, double*, double*)
    {
        // As in stepStatistic: the unscaled running difference, divided by
        // sqrt(2n) as each value is stored.
        q = std::sqrt(static_cast<double>(2 * g.window));
        LANES_UNROLL
        for (int v = 0; v < V; ++v)
            difference[v] = T{};
    }

    LANES_INLINE T step(int v, const double* x, const double*, const Streams& s)
    {
        const T d = load<T>(x + s.d + v * W);
        const T e = load<T>(x + s.e + v * W);
        const T m = load<T>(x + s.m + v * W);
        difference[v] = ((difference[v] + d) + e) - 2.0 * m;
        return difference[v] / q;
    }
};

template <int W, int V>
struct WeightedChains {
    using T = typename Vector<W>::type;
    T negatedLeftSum[V], rightSum[V], leftWeight[V], rightWeight[V];
    double scale;

    // The first window's sums, summed from its first sample on, as the
    // single-trace code does.
    LANES_INLINE void start(const Group& g, double* xRows, double* wRows)
    {
        constexpr int G = W * V;
        const std::int64_t n = g.window;
        LANES_UNROLL
        for (int v = 0; v < V; ++v)
            rightWeight[v] = rightSum[v] = T{};
        for (std::int64_t j0 = 0; j0 < n; j0 += 3 * CHUNK) {
            const std::int64_t j1 = std::min(n, j0 + 3 * CHUNK);
            fillRows<W, V, true>(g, j0, j1, xRows, wRows);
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
        }
        scale = std::sqrt(static_cast<double>(n / 2));
    }

    LANES_INLINE T step(int v, const double* x, const double* w, const Streams& s)
    {
        const T moving = load<T>(x + s.m + v * W);
        const T movingWeight = load<T>(w + s.m + v * W);
        const T leaving = load<T>(x + s.e + v * W);
        const T leavingWeight = load<T>(w + s.e + v * W);
        const T entering = load<T>(x + s.d + v * W);
        const T enteringWeight = load<T>(w + s.d + v * W);
        negatedLeftSum[v] = negatedLeftSum[v] + (leaving - moving);
        rightSum[v] = rightSum[v] + (entering - moving);
        leftWeight[v] = leftWeight[v] + (movingWeight - leavingWeight);
        rightWeight[v] = rightWeight[v] + (enteringWeight - movingWeight);
        return (negatedLeftSum[v] / leftWeight[v] + rightSum[v] / rightWeight[v]) * scale;
    }
};

// One pass over a group: the statistic of every lane from position 1 to
// its end, chunk by chunk; position 0 is 0 as in stepStatistic.
template <int W, int V, class Chains>
LANES_INLINE void runGroup(const Group& g, double* rows)
{
    constexpr int G = W * V;
    using T = typename Vector<W>::type;
    double* xRows = rows;
    double* wRows = rows + 3 * CHUNK * G;
    for (int k = 0; k < G; ++k)
        if (g.lanes[k].statistic != nullptr)
            g.lanes[k].statistic[0] = 0.0;

    Chains chains;
    chains.start(g, xRows, wRows);
    for (std::int64_t i0 = 1; i0 < g.longest; i0 += CHUNK) {
        const std::int64_t i1 = std::min(i0 + CHUNK, g.longest);
        constexpr bool weighted = !std::is_same_v<Chains, UnweightedChains<W, V>>;
        Streams s = fillChunk<W, V, weighted>(g, i0, i1, xRows, wRows);
        std::int64_t i = i0;
        for (; i + W <= i1; i += W) {
            // The next chunk's samples come from memory while this one's
            // chain runs (one cache line per lane every 8 positions).
            if (((i - i0) & 7) == 0)
                LANES_UNROLL
                for (int k = 0; k < G; ++k) {
                    const std::int64_t ahead = std::min(i + CHUNK + g.window, g.lanes[k].count - 1);
                    __builtin_prefetch(g.lanes[k].signal + ahead);
                    if constexpr (weighted)
                        __builtin_prefetch(g.lanes[k].weights + ahead);
                }
            T r[V][W];
            LANES_UNROLL
            for (int t = 0; t < W; ++t) {
                LANES_UNROLL
                for (int v = 0; v < V; ++v)
                    r[v][t] = chains.step(v, xRows, wRows, s);
                s.d += G;
                s.e += G;
                s.m += G;
            }
            const bool whole = i + W <= g.shortest;
            LANES_UNROLL
            for (int v = 0; v < V; ++v)
                storeBlock<W, V>(g, v, i, r[v], whole);
        }
        // The last positions of the longest lanes, fewer than W.
        for (; i < i1; ++i) {
            LANES_UNROLL
            for (int v = 0; v < V; ++v) {
                double values[W];
                store(values, chains.step(v, xRows, wRows, s));
                for (int w = 0; w < W; ++w) {
                    const GroupLane& lane = g.lanes[v * W + w];
                    if (lane.statistic != nullptr && i < lane.count)
                        lane.statistic[i] = values[w];
                }
            }
            s.d += G;
            s.e += G;
            s.m += G;
        }
    }
}

}  // namespace engine::lanes

#undef LANES_UNROLL
#undef LANES_INLINE

#endif  // ENGINE_LANE_KERNEL_BODY_H
