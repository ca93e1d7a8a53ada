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
// windowsRunShifted says where that pays (measured; see there). At the two
// ends of a long ladder's pass few lanes are within their positions (the
// longest windows not begun, or the shortest ended): a chunk fills only the
// vectors of slots its active lanes read, and where those lanes lie in one
// vector of lanes, runs that vector alone. On the engine's last pass at
// 10^7 samples (windows 2^17 to 2^21, five lanes in two vectors: a vector
// of slots fewer all through, one vector of lanes for a quarter of the
// times) that leaves out about a tenth of the pass's instructions
// (callgrind: the three passes 2867 M -> 2753 M), the same doubles.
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

// The chains and candidate tests of a shifted pass, a vector of lanes each.
template <int W, int V>
struct ShiftedChains {
    using T = typename Vector<W>::type;
    T difference[V], q[V];
    CandidateTest<W> tests[V];
};

// Where a shifted pass's chunk of times goes: its rows, the entering run's
// buffer, and the chunk's flags, summary and outputs.
struct ShiftedChunk {
    const std::int64_t* offset;  // of each slot, for this chunk
    int fillFirst, fillEnd;      // the vectors of slots filled
    std::int64_t t0, t1;
    double* sampleRows;
    double* enteringBuffer;
    double upBound, downBound;
    std::int64_t* flags;
    std::int64_t* summary;
    double* outputs;
};

// Times c.t0 .. c.t1 - 1 of the vectors of lanes VA .. VB - 1 (the others
// idle all through the chunk: no lane of theirs within its positions, so
// nothing of theirs is handed over; they start afresh where they begin).
template <int W, int V, int VA, int VB>
LANES_INLINE void shiftedTimes(const WindowGroup& g, ShiftedChains<W, V>& s, const ShiftedChunk& c)
{
    constexpr int G = W * V;
    constexpr int S = G + W;
    using T = typename Vector<W>::type;
    const std::int64_t shortest = g.windows[0];
    std::int64_t i = c.t0;
    for (std::int64_t j0 = c.t0; j0 < c.t1; j0 += WINDOW_ROWS) {
        const std::int64_t j1 = std::min(j0 + WINDOW_ROWS, c.t1);
        // (The unweighted form writes no weights' rows.)
        fillOffsetRows<W, V + 1, false>(g, c.offset, j0, j1, c.sampleRows, c.sampleRows, c.fillFirst, c.fillEnd);
        const double* entering = enteringRun(g, j0 + shortest - 1, j1 - j0, c.enteringBuffer);
        for (; i + W <= j1; i += W) {
            const double* row = c.sampleRows + (i - j0) * S;
            T r[V][W];
            LANES_UNROLL
            for (int t = 0; t < W; ++t) {
                const double e = entering[i - j0 + t];
                LANES_UNROLL
                for (int v = VA; v < VB; ++v)
                    r[v][t] = shiftedStep<T>(s.difference[v], s.q[v], e, row + t * S + v * W + 1, row + t * S + v * W);
            }
            recordBlock<W, V, T, VA, VB>(s.tests, r, (i - c.t0) / W, c.upBound, c.downBound, c.flags, c.summary,
                                         c.outputs + (2 + i - c.t0) * G);
        }
        // The last times, fewer than W: only at the end of the lanes
        // with the longest shift, whose block is looked at whole.
        if (i < j1)
            markBlockWhole<G>((i - c.t0) / W, c.flags, c.summary);
        for (; i < j1; ++i) {
            const double* row = c.sampleRows + (i - j0) * S;
            LANES_UNROLL
            for (int v = 0; v < V; ++v)
                store(c.outputs + (2 + i - c.t0) * G + v * W,
                      shiftedStep<T>(s.difference[v], s.q[v], entering[i - j0], row + v * W + 1, row + v * W));
        }
    }
}

// shiftedTimes of vector `only` alone, or of all V vectors (only < 0).
template <int W, int V, std::size_t... J>
LANES_INLINE void shiftedTimesOf(int only, const WindowGroup& g, ShiftedChains<W, V>& s, const ShiftedChunk& c,
                                 std::index_sequence<J...>)
{
    if (only < 0)
        shiftedTimes<W, V, 0, V>(g, s, c);
    else
        ((only == static_cast<int>(J) ? shiftedTimes<W, V, J, J + 1>(g, s, c) : void()), ...);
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
    ShiftedChains<W, V> chains;
    LANES_UNROLL
    for (int v = 0; v < V; ++v) {
        chains.difference[v] = T{};
        chains.tests[v] = CandidateTest<W>{T{}, {}, {}};
        double qs[W];
        for (int t = 0; t < W; ++t)
            qs[t] = std::sqrt(static_cast<double>(2 * g.windows[v * W + t]));
        chains.q[v] = load<T>(qs);
    }
    const double upBound = std::max(g.bound, std::numeric_limits<double>::denorm_min());
    const double downBound = -std::max(g.bound, 0.0);
    double enteringBuffer[WINDOW_ROWS];
    // Slots a chunk does not fill keep what they held: zeros at first.
    std::fill(sampleRows, sampleRows + WINDOW_ROWS * S, 0.0);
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
                setLane(chains.difference[v], t, 0.0);
                setLane(chains.tests[v].value, t, 0.0);
                setLane(chains.tests[v].rises, t, static_cast<long long>(0));
                setLane(chains.tests[v].falls, t, static_cast<long long>(0));
                outputs[k] = 0.0;
                outputs[G + k] = 0.0;
            }
        // The slots no active lane reads are read where slot `low` is: what
        // the other lanes compute is not handed over, and their reads stay
        // in the cache and within the trace. The active lanes read slots
        // low .. high alone: only their vectors of slots are filled, and
        // where the active lanes lie in one vector, only it runs (at the
        // ends of a long ladder's pass, where the shortest windows have
        // ended or the longest not yet begun).
        std::int64_t offsetHere[S];
        for (int k = 0; k < S; ++k)
            offsetHere[k] = k >= low && k <= high ? offset[k] : offset[low];
        std::memset(flags, 0, sizeof(std::int64_t) * static_cast<std::size_t>(blocks * G));
        std::memset(summary, 0, sizeof(std::int64_t) * static_cast<std::size_t>(summaryWords * G));
        const ShiftedChunk chunk{offsetHere, low / W, high / W + 1, t0, t1, sampleRows, enteringBuffer,
                                 upBound, downBound, flags, summary, outputs};
        const int only = low / W == (high - 1) / W ? low / W : -1;
        shiftedTimesOf<W, V>(V > 1 ? only : -1, g, chains, chunk, std::make_index_sequence<V>());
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
