// Vectors pass by value only into inlined helpers (see lane_kernels.cpp).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_layouts.h"

#include "breakpoint.h"
#include "floors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

// V4 holds one double from each of four traces, or four samples of one trace after a transpose. M4
// is the index type for shuffles, which need integer elements as wide as the doubles.
typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));
constexpr int LANES = 4;
constexpr int GROUP = 8;

#if defined(__x86_64__) || (defined(__i386__) && !defined(_WIN32))
// Enables AVX2 for the marked functions only, so the rest of the file still runs on processors
// without it. Elsewhere the macro is empty and layoutsRun reports false.
#define LAYOUTS_AVX2 __attribute__((target("avx2")))
#define LAYOUTS_RUN 1
#else
#define LAYOUTS_AVX2
#endif

// Turns four rows into four columns: a becomes the first elements of a, b, c and d, b the second
// ones, and so on. Shuffle indices 4 to 7 pick from the second operand. Applied twice it restores
// the input, so it serves both for interleaving and for undoing it.
inline __attribute__((always_inline)) void transpose4(V4& a, V4& b, V4& c, V4& d)
{
    const V4 t0 = __builtin_shuffle(a, b, M4{0, 4, 2, 6});
    const V4 t1 = __builtin_shuffle(a, b, M4{1, 5, 3, 7});
    const V4 t2 = __builtin_shuffle(c, d, M4{0, 4, 2, 6});
    const V4 t3 = __builtin_shuffle(c, d, M4{1, 5, 3, 7});
    a = __builtin_shuffle(t0, t2, M4{0, 1, 4, 5});
    b = __builtin_shuffle(t1, t3, M4{0, 1, 4, 5});
    c = __builtin_shuffle(t0, t2, M4{2, 3, 6, 7});
    d = __builtin_shuffle(t1, t3, M4{2, 3, 6, 7});
}

// Copying through memcpy allows any address; the trace pointers need not be aligned to 32 bytes.
inline __attribute__((always_inline)) V4 load4(const double* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline __attribute__((always_inline)) void store4(double* p, V4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// `padded[k]` points at sample 0 of trace k, mirror-padded by n + 1.
LAYOUTS_AVX2 void gatherGroup(const double* const* p, std::int64_t count, std::int64_t n, double* const* out)
{
    // The difference of two n-sample sums of unit-variance noise has variance 2n, so this scales
    // the noise to unit variance; n = 200 gives 20.
    const double q = std::sqrt(static_cast<double>(2 * n));
    V4 s0 = {}, s1 = {};
    for (int k = 0; k < GROUP; ++k)
        out[k][0] = 0.0;
    for (std::int64_t i = 1; i < count; ++i) {
        const std::int64_t d = i + n - 1, e = i - n - 1, m = i - 1;
        const V4 d0 = {p[0][d], p[1][d], p[2][d], p[3][d]}, d1 = {p[4][d], p[5][d], p[6][d], p[7][d]};
        const V4 e0 = {p[0][e], p[1][e], p[2][e], p[3][e]}, e1 = {p[4][e], p[5][e], p[6][e], p[7][e]};
        const V4 m0 = {p[0][m], p[1][m], p[2][m], p[3][m]}, m1 = {p[4][m], p[5][m], p[6][m], p[7][m]};
        // Keep this order of operations: the constructor compares results bit for bit, and
        // regrouping the sums would change the rounding.
        s0 = ((s0 + d0) + e0) - 2.0 * m0;
        s1 = ((s1 + d1) + e1) - 2.0 * m1;
        const V4 r0 = s0 / q, r1 = s1 / q;
        for (int w = 0; w < LANES; ++w) {
            out[w][i] = r0[w];
            out[LANES + w][i] = r1[w];
        }
    }
}

// Interleaves the group into rows of eight doubles, one per trace, then runs the recurrence down
// the rows and transposes the results back. The caller's buffer must hold count + 2n - 1 rows.
LAYOUTS_AVX2 void wholeGroup(const double* const* x, std::int64_t count, std::int64_t n, double* const* out,
                             double* rows)
{
    // Rows of padded positions -n .. count + n - 2; row r is position r - n.
    const std::int64_t first = -n, last = count + n - 1;
    // Fills one row by scalar loads, reflecting positions outside the signal. It serves the
    // margins and the samples left over from the blocks of four, and needs n to be at most count +
    // 1.
    auto one = [&](std::int64_t j) {
        std::int64_t m = j < 0 ? -j - 1 : j;
        m = m >= count ? 2 * count - 1 - m : m;
        for (int k = 0; k < GROUP; ++k)
            rows[(j - first) * GROUP + k] = x[k][m];
    };
    std::int64_t j = first;
    for (; j < 0; ++j)
        one(j);
    // Vector loads must stay inside the unpadded traces, so blocks stop at count. With 10 samples
    // they cover 0 to 7, and the loop after them takes 8, 9 and the right margin.
    for (; j + LANES <= count; j += LANES)
        for (int v = 0; v < 2; ++v) {
            V4 a = load4(x[4 * v] + j), b = load4(x[4 * v + 1] + j), c = load4(x[4 * v + 2] + j),
               d = load4(x[4 * v + 3] + j);
            transpose4(a, b, c, d);
            double* r = rows + (j - first) * GROUP + 4 * v;
            store4(r, a);
            store4(r + GROUP, b);
            store4(r + 2 * GROUP, c);
            store4(r + 3 * GROUP, d);
        }
    for (; j < last; ++j)
        one(j);

    const double q = std::sqrt(static_cast<double>(2 * n));
    V4 s[2] = {};
    for (int k = 0; k < GROUP; ++k)
        out[k][0] = 0.0;
    // Each call advances the running sum s[v], so i must rise by one from 1 for each v. Row
    // indices stay in range: i = 1 reads row 0 as E, and i = count - 1 reads the last row as D.
    const auto step = [&](std::int64_t i, int v) __attribute__((always_inline)) {
        const double* D = rows + (i + n - 1 - first) * GROUP + 4 * v;
        const double* E = rows + (i - n - 1 - first) * GROUP + 4 * v;
        const double* M = rows + (i - 1 - first) * GROUP + 4 * v;
        s[v] = ((s[v] + load4(D)) + load4(E)) - 2.0 * load4(M);
        return s[v] / q;
    };
    std::int64_t i = 1;
    // Four steps are held back so that a transpose yields four consecutive samples per trace. With
    // 10 samples the blocks start at 1 and 5, and sample 9 is left to the scalar stores below.
    for (; i + LANES <= count; i += LANES) {
        V4 r[2][4];
        for (int t = 0; t < LANES; ++t)
            for (int v = 0; v < 2; ++v)
                r[v][t] = step(i + t, v);
        for (int v = 0; v < 2; ++v) {
            transpose4(r[v][0], r[v][1], r[v][2], r[v][3]);
            for (int w = 0; w < LANES; ++w)
                store4(out[4 * v + w] + i, r[v][w]);
        }
    }
    for (; i < count; ++i)
        for (int v = 0; v < 2; ++v) {
            const V4 r = step(i, v);
            for (int w = 0; w < LANES; ++w)
                out[4 * v + w][i] = r[w];
        }
}

}  // namespace

// Check this before constructing a LayoutRun, whose constructor already executes the AVX2 code.
bool layoutsRun()
{
#ifdef LAYOUTS_RUN
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const char* layoutName(LaneLayout layout)
{
    return layout == LaneLayout::gather ? "gather" : "whole-interleave";
}

// Keeps a reference to the collection and the bare output pointer, so both must outlive this
// object. The check covers every trace while run writes whole groups of eight, so the trace count
// should be a multiple of eight.
LayoutRun::LayoutRun(const Collection& c, std::int32_t window, LaneLayout layout, double* out)
    : c_(c), window_(window), layout_(layout), out_(out)
{
    if (layout == LaneLayout::gather)
        for (std::int32_t k = 0; k < c.traces; ++k)
            padded_.push_back(mirrorPadded(std::vector<double>(c.trace(k), c.trace(k) + c.count), window + 1));
    else
        rows_.resize(static_cast<std::size_t>(c.count + 2 * window) * GROUP);

    run();
    std::vector<double> expected(static_cast<std::size_t>(c.count));
    for (std::int32_t k = 0; k < c.traces; ++k) {
        stepStatistic(c.trace(k), nullptr, c.count, window, expected.data());
        // A bytewise comparison: even 0.0 against -0.0 counts as a difference.
        if (std::memcmp(expected.data(), out + static_cast<std::size_t>(k) * c.count,
                        expected.size() * sizeof(double)) != 0) {
            std::fprintf(stderr, "layout %s gives other doubles than stepStatistic\n", layoutName(layout));
            std::abort();
        }
    }
}

void LayoutRun::run()
{
    for (std::int32_t first = 0; first + GROUP <= c_.traces; first += GROUP) {
        double* out[GROUP];
        const double* x[GROUP];
        for (int k = 0; k < GROUP; ++k) {
            out[k] = out_ + static_cast<std::size_t>(first + k) * c_.count;
            // Skipping window + 1 padding samples puts x[k] at sample 0, so the kernel can use
            // negative indices.
            x[k] = layout_ == LaneLayout::gather ? padded_[first + k].data() + window_ + 1 : c_.trace(first + k);
        }
        if (layout_ == LaneLayout::gather)
            gatherGroup(x, c_.count, window_, out);
        else
            wholeGroup(x, c_.count, window_, out, rows_.data());
    }
}

}  // namespace bench
