// findExtrema: the positive local maxima and the negative local minima of a
// statistic, a flat top or bottom once, at its first position.
//
// One pass over the inner positions j = 1 .. count - 2, with c = s[j],
// p = s[j - 1] and q = s[j + 1], and two markers: the first position of a
// run of equal positive values entered from below and not yet left (the
// top marker), and its mirror image for negative runs (the bottom marker).
// At each position at most one row of this table of cases matches:
//
//   row   c       p        q        effect
//   1     c > 0   p < c    q < c    append j (a peak of one sample)
//   2     c > 0   p < c    q == c   top marker = j (a flat top begins)
//   3     c > 0   p == c   q < c    append the top marker if set; clear it
//   4     c > 0   p == c   q > c    clear the top marker (left upward)
//   5     c < 0   p > c    q > c    append j
//   6     c < 0   p > c    q == c   bottom marker = j
//   7     c < 0   p == c   q > c    append the bottom marker if set; clear it
//   8     c < 0   p == c   q < c    clear the bottom marker
//
// Comparisons are IEEE ones: any with a NaN is false, so a NaN c, p or q
// matches no row, and a zero c matches none either. Only these rows change
// the markers; a sign change, a zero or a NaN leaves them be. So a run that
// starts at position 0 or reaches count - 1 is never reported, each position
// appends at most one entry, and the list is ascending unless a NaN hid the
// end of a run: its marker then stays pending and a later row 3 (or 7) can
// append it after larger positions.
//
// Cost: three reads per position and a write per extremum. Where no two
// neighbours are equal, blocks of 64 positions are decided from sign bits
// with SSE2 (below), which gives the same entries as the table.
#include "breakpoint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// First positions of flat runs entered from the right side and not yet
// ended; they persist across sign changes, zeros and NaN values.
struct Scan {
    std::int64_t plateauTop = LIST_END;
    std::int64_t plateauBottom = LIST_END;
    std::int64_t written = 0;
};

// Position j through the table of cases at the top of this file.
inline void examine(const double* statistic, std::int64_t j, Scan& scan, std::int32_t* extrema)
{
    const double c = statistic[j];
    const double p = statistic[j - 1];
    const double q = statistic[j + 1];
    if (c > 0) {
        if (p < c) {
            if (q < c)
                extrema[scan.written++] = static_cast<std::int32_t>(j);
            else if (q == c)
                scan.plateauTop = j;
        } else if (p == c) {
            if (q < c) {
                if (scan.plateauTop != LIST_END) {
                    extrema[scan.written++] = static_cast<std::int32_t>(scan.plateauTop);
                    scan.plateauTop = LIST_END;
                }
            } else if (q > c) {
                scan.plateauTop = LIST_END;
            }
        }
    } else if (c < 0) {
        if (p > c) {
            if (q > c)
                extrema[scan.written++] = static_cast<std::int32_t>(j);
            else if (q == c)
                scan.plateauBottom = j;
        } else if (p == c) {
            if (q > c) {
                if (scan.plateauBottom != LIST_END) {
                    extrema[scan.written++] = static_cast<std::int32_t>(scan.plateauBottom);
                    scan.plateauBottom = LIST_END;
                }
            } else if (q < c) {
                scan.plateauBottom = LIST_END;
            }
        }
    }
}

#if defined(__SSE2__)

// Every case of the table except a single-sample peak needs two equal
// neighbours. So in a stretch where every value is nonzero and every pair of
// neighbours differs (no NaN either), the markers cannot change and the
// extrema are exactly the positive strict maxima and the negative strict
// minima. Such stretches are recognised and scanned 64 positions at a time
// with vector operations on sign bits: with d = q - c (its sign is exact,
// and d is 0 only when q equals c), position j is a positive maximum when c
// and the d before it are positive and its own d negative, and a negative
// minimum in mirror image. Any other block goes through the table.
constexpr std::int64_t BLOCK = 64;

// Sign bits of the 16 doubles in v[0] .. v[7], in order.
inline std::uint32_t signBits(const __m128d* v)
{
    __m128i words[4];
    for (int k = 0; k < 4; ++k) {
        // The high halves of two vectors, whose int32 signs are the doubles'.
        const __m128 high = _mm_shuffle_ps(_mm_castpd_ps(v[2 * k]), _mm_castpd_ps(v[2 * k + 1]), 0xDD);
        words[k] = _mm_castps_si128(high);
    }
    // Saturating packs keep every sign.
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

// For positions j0 .. j0 + 63, one bit each: sets `peaks` and returns true
// when every c is nonzero and every pair (j, j + 1) differs, none NaN;
// returns false otherwise (or when c * d underflows, which costs only time).
inline bool strictPeaks(const double* statistic, std::int64_t j0, std::uint64_t& peaks)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d zero = _mm_setzero_pd();
    __m128d strict = _mm_cmpeq_pd(zero, zero);
    std::uint64_t negative = 0;  // c < 0
    std::uint64_t falling = 0;   // q < c
    for (int group = 0; group < 4; ++group) {
        const double* s = statistic + j0 + 16 * group;
        __m128d c[8], d[8];
        for (int v = 0; v < 8; ++v) {
            c[v] = _mm_loadu_pd(s + 2 * v);
            d[v] = _mm_sub_pd(_mm_loadu_pd(s + 2 * v + 1), c[v]);
            strict = _mm_and_pd(strict, _mm_cmplt_pd(zero, _mm_and_pd(magnitude, _mm_mul_pd(c[v], d[v]))));
        }
        negative |= std::uint64_t{signBits(c)} << (16 * group);
        falling |= std::uint64_t{signBits(d)} << (16 * group);
    }
    const double p = statistic[j0 - 1];
    const double c = statistic[j0];
    if (_mm_movemask_pd(strict) != 3 || !(p < c || c < p))
        return false;
    const std::uint64_t fallingBefore = (falling << 1) | (c < p ? 1 : 0);
    peaks = (~negative & ~fallingBefore & falling) | (negative & fallingBefore & ~falling);
    return true;
}

// Scans the blocks that fit before position count - 1 and returns the first
// position left for the caller.
std::int64_t scanBlocks(const double* statistic, std::int64_t count, Scan& scan, std::int32_t* extrema)
{
    std::int64_t j0 = 1;
    for (; j0 + BLOCK < count; j0 += BLOCK) {
        std::uint64_t peaks;
        if (strictPeaks(statistic, j0, peaks)) {
            for (; peaks != 0; peaks &= peaks - 1)
                extrema[scan.written++] = static_cast<std::int32_t>(j0 + __builtin_ctzll(peaks));
        } else {
            for (std::int64_t j = j0; j < j0 + BLOCK; ++j)
                examine(statistic, j, scan, extrema);
        }
    }
    return j0;
}

#else

std::int64_t scanBlocks(const double*, std::int64_t, Scan&, std::int32_t*)
{
    return 1;
}

#endif

}  // namespace

int findExtrema(const double* statistic, std::int32_t count, std::int32_t* extrema)
{
    Scan scan;
    for (std::int64_t j = scanBlocks(statistic, count, scan, extrema); j + 1 < count; ++j)
        examine(statistic, j, scan, extrema);
    extrema[scan.written] = LIST_END;
    return 0;
}
