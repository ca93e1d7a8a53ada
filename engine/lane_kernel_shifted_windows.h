// Internal to the lanes statistic (included by lane_kernel_windows.h): the
// unweighted windows pass with its lanes shifted in time, so that they share
// their streams.
//
// Idea: at time t, lane k works on position i = t - s_k, s_k = n_k - n_min
// (n_min the pass's shortest window). Its entering sample i + n_k - 1 is
// then t + n_min - 1 for every lane (one sample, broadcast), its moving
// sample i - 1 is t - s_k - 1 and its leaving one i - n_k - 1 is
// t - s_k - n_k - 1. In a ladder of doubling windows lane k's leaving sample
// is lane k + 1's moving one, so the pass reads about lanes + 2 streams of
// the trace instead of 2 lanes + 1, at shorter distances from each other:
// for long windows those streams come from memory, not from the caches.
// So the rows (filled as in the unshifted pass, fillOffsetRows) hold one
// stream: slot k lane k's moving sample, slot k + 1 its leaving one, a
// vector more than the lanes instead of twice as many vectors.
//
// Exact: each lane's chain is step_statistic.cpp's, operation by
// operation, ((difference + entering) + leaving) - 2 moving, then / q,
// started at 0 at the lane's own position 0, so lane k's doubles are
// stepStatistic(trace, n_k)'s bit for bit, and its candidate test starts
// there too. Every s_k is a multiple of WINDOW_CHUNK, so a lane's chunks
// are the unshifted pass's chunks of its own positions: before its start
// and after its end a lane computes on what it reads (where an active lane
// reads) and hands nothing over; in its last chunk, which runs on past its end, its
// flags from the block that reaches position count - 1 on are what the
// unshifted pass leaves there (that block all ones, the rest none).
//
// Cost: the pass runs s_max = n_max - n_min more times t than positions;
// windowsRunShifted says where that pays (measured; see there).
#ifndef ENGINE_LANE_KERNEL_SHIFTED_WINDOWS_H
#define ENGINE_LANE_KERNEL_SHIFTED_WINDOWS_H

namespace engine::lanes {

// Whether the unweighted pass of g runs shifted (with `vectors` vectors of
// lanes in flight): its windows a ladder, each twice the one before, from a
// multiple of WINDOW_CHUNK on, and the extra times s_max few against the
// trace's length. Measured (AVX2, bench/windows_pass, medians):
//   samples  windows         s_max/count  unshifted  shifted
//   10^5     512..16384      15.9 %       0.95 ms    1.00 ms
//   10^6     512..65536       6.5 %      10.65       9.98
//   4.2e6    512..65536       1.5 %      43.8       39.5
//   4.2e6    2^17..2^20 (4)  21.9 %      29.4       30.8   (half the vectors)
//   10^7     512..65536       0.65 %    104.4       91.9
//   10^7     2^17..2^21 (5)  19.7 %     123.6      113.8
// The gain is in the rows filled (vectors + 1 per position instead of 2
// vectors, nothing gained with one vector) and, beyond the caches, in the
// streams read from memory; the cost is the extra times. So: up to one
// eighth of the trace, and up to a quarter for traces beyond the caches
// (2^22 samples, 32 MB) with two vectors or more.
constexpr std::int64_t SHIFTED_LARGE_TRACE = std::int64_t{1} << 22;

inline bool windowsRunShifted(const WindowGroup& g, int vectors)
{
    if (g.weights != nullptr || g.lanes < 2 || g.windows[0] % WINDOW_CHUNK != 0)
        return false;
    for (int k = 1; k < g.lanes; ++k)
        if (g.windows[k] != 2 * g.windows[k - 1])
            return false;
    const std::int64_t extra = g.windows[g.lanes - 1] - g.windows[0];
    return extra * 8 <= g.count || (vectors >= 2 && g.count >= SHIFTED_LARGE_TRACE && extra * 4 <= g.count);
}

// Lane t of x set to `value`.
template <class T, class E>
LANES_INLINE void setLane(T& x, int t, E value)
{
    E lanes[sizeof(T) / sizeof(E)];
    std::memcpy(lanes, &x, sizeof x);
    lanes[t] = value;
    std::memcpy(&x, lanes, sizeof x);
}

// The samples at j .. j + n - 1 (n <= WINDOW_ROWS), mirrored at the end:
// the trace itself where they lie within it, else copied into `buffer`.
LANES_INLINE const double* enteringRun(const WindowGroup& g, std::int64_t j, std::int64_t n, double* buffer)
{
    if (j + n <= g.count)
        return g.signal + j;
    for (std::int64_t r = 0; r < n; ++r) {
        const std::int64_t m = mirrored(j + r, g.count);
        buffer[r] = m < 0 ? 0.0 : g.signal[m];
    }
    return buffer;
}

// One step of a lane's chain (step_statistic.cpp's order), its value.
template <class T>
LANES_INLINE T shiftedStep(T& difference, const T& q, double entering, const double* leaving, const double* moving)
{
    difference = ((difference + splat<T>(entering)) + load<T>(leaving)) - splat<T>(2.0) * load<T>(moving);
    return difference / q;
}

template <int W, int V>
LANES_INLINE void runShiftedWindowGroup(const WindowGroup& g, double* rows)
{
    constexpr int G = W * V;
    // Slots of a row: lane k's moving sample in slot k, its leaving one in
    // slot k + 1 (lane k + 1's moving one); a vector more than the lanes.
    constexpr int S = G + W;
    using T = typename Vector<W>::type;
    double* sampleRows = rows;
    double* outputs = rows + 4 * static_cast<std::size_t>(WINDOW_ROWS) * G;
    auto* flags = reinterpret_cast<std::int64_t*>(outputs + windowOutputRows * G);
    constexpr std::int64_t blocks = WINDOW_CHUNK / W;
    constexpr std::int64_t summaryWords = (blocks + 63) / 64;
    std::int64_t* summary = flags + blocks * G;

    // Lanes from g.lanes on only fill the group: never active, nothing read
    // for them.
    const int lanes = g.lanes;
    const std::int64_t shortest = g.windows[0];
    std::int64_t shift[G], offset[S];
    for (int k = 0; k < G; ++k)
        shift[k] = k < lanes ? g.windows[k] - shortest : 0;
    for (int k = 0; k < S; ++k)
        offset[k] = k < lanes ? -shift[k] - 1 : -shift[lanes - 1] - g.windows[lanes - 1] - 1;
    T difference[V], q[V];
    CandidateTest<W> tests[V];
    LANES_UNROLL
    for (int v = 0; v < V; ++v) {
        difference[v] = T{};
        tests[v] = CandidateTest<W>{T{}, {}, {}};
        double qs[W];
        for (int t = 0; t < W; ++t)
            qs[t] = std::sqrt(static_cast<double>(2 * g.windows[v * W + t]));
        q[v] = load<T>(qs);
    }
    const double upBound = std::max(g.bound, std::numeric_limits<double>::denorm_min());
    const double downBound = -std::max(g.bound, 0.0);
    double enteringBuffer[WINDOW_ROWS];
    const std::int64_t timeEnd = g.count + shift[lanes - 1];
    for (std::int64_t t0 = 1; t0 < timeEnd; t0 += WINDOW_CHUNK) {
        const std::int64_t t1 = std::min(t0 + WINDOW_CHUNK, timeEnd);
        // The lanes within their positions here: low .. high - 1 (the
        // shifts ascend), never none.
        int low = 0, high = lanes;
        while (t0 - shift[low] >= g.count)
            ++low;
        while (t0 - shift[high - 1] < 1)
            --high;
        // Lanes at their position 1 start here: the statistic's 0 at
        // position 0, nothing before it, no rise or fall into position 0.
        for (int k = low; k < high; ++k)
            if (t0 - shift[k] == 1) {
                const int v = k / W, t = k % W;
                setLane(difference[v], t, 0.0);
                setLane(tests[v].value, t, 0.0);
                setLane(tests[v].rises, t, static_cast<long long>(0));
                setLane(tests[v].falls, t, static_cast<long long>(0));
                outputs[k] = 0.0;
                outputs[G + k] = 0.0;
            }
        // The slots no active lane reads are read where slot `low` is: what
        // the other lanes compute is not handed over, and their reads stay
        // in the cache and within the trace.
        std::int64_t offsetHere[S];
        for (int k = 0; k < S; ++k)
            offsetHere[k] = k >= low && k <= high ? offset[k] : offset[low];
        std::memset(flags, 0, sizeof(std::int64_t) * static_cast<std::size_t>(blocks * G));
        std::memset(summary, 0, sizeof(std::int64_t) * static_cast<std::size_t>(summaryWords * G));
        std::int64_t i = t0;
        for (std::int64_t j0 = t0; j0 < t1; j0 += WINDOW_ROWS) {
            const std::int64_t j1 = std::min(j0 + WINDOW_ROWS, t1);
            // (The unweighted form writes no weights' rows.)
            fillOffsetRows<W, V + 1, false>(g, offsetHere, j0, j1, sampleRows, sampleRows);
            const double* entering = enteringRun(g, j0 + shortest - 1, j1 - j0, enteringBuffer);
            for (; i + W <= j1; i += W) {
                const double* row = sampleRows + (i - j0) * S;
                T r[V][W];
                LANES_UNROLL
                for (int t = 0; t < W; ++t) {
                    const double e = entering[i - j0 + t];
                    LANES_UNROLL
                    for (int v = 0; v < V; ++v)
                        r[v][t] = shiftedStep<T>(difference[v], q[v], e, row + t * S + v * W + 1, row + t * S + v * W);
                }
                recordBlock<W, V>(tests, r, (i - t0) / W, upBound, downBound, flags, summary,
                                  outputs + (2 + i - t0) * G);
            }
            // The last times, fewer than W: only at the end of the lanes
            // with the longest shift, whose block is looked at whole.
            if (i < j1)
                markBlockWhole<G>((i - t0) / W, flags, summary);
            for (; i < j1; ++i) {
                const double* row = sampleRows + (i - j0) * S;
                LANES_UNROLL
                for (int v = 0; v < V; ++v)
                    store(outputs + (2 + i - t0) * G + v * W,
                          shiftedStep<T>(difference[v], q[v], entering[i - j0], row + v * W + 1, row + v * W));
            }
        }
        for (int k = low; k < high; ++k) {
            const std::int64_t first = t0 - shift[k];
            const std::int64_t end = std::min(first + WINDOW_CHUNK, g.count);
            if (end == g.count && t1 - shift[k] > g.count) {
                // The lane ended within the chunk, which ran on: its flags
                // as the unshifted pass leaves them from position count - 1.
                const std::int64_t full = (g.count - first) / W;
                for (std::int64_t b = full; b < blocks; ++b) {
                    const bool open = b == full && (g.count - first) % W != 0;
                    flags[b * G + k] = open ? -1 : 0;
                    std::int64_t& word = summary[b / 64 * G + k];
                    word = open ? word | std::int64_t{1} << (b % 64) : word & ~(std::int64_t{1} << (b % 64));
                }
            }
            g.sink(g.context, WindowChunk{g.firstLane + k, first, end, outputs + k, G, flags + k, summary + k, G, W});
        }
        std::memmove(outputs, outputs + (t1 - t0) * G, sizeof(double) * 2 * G);
    }
}

}  // namespace engine::lanes

#endif  // ENGINE_LANE_KERNEL_SHIFTED_WINDOWS_H
