#include "order_statistic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// With SSE2, the passes over every value take two at a time; they only
// count and copy, so they give what the plain loops below give.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ORDER_STATISTIC_SSE2 1
#include <emmintrin.h>
#endif
// And with AVX2, where the processor has it (chosen at run time), the pass
// that counts and copies takes four at a time and copies the values it
// keeps with one store; the same builds as the lanes kernels' AVX code.
#if (defined(__x86_64__) || defined(__i386__)) && !(defined(_WIN32) && defined(__i386__))
#define ORDER_STATISTIC_AVX2 1
#include <immintrin.h>
#endif

double* roomFor(std::vector<double>& memory, std::size_t size)
{
    if (memory.size() < size) {
        memory.resize(size);
    }
    return memory.data();
}

namespace {

// The values of values[0, size) below lo, up to lo, below hi and up to hi
// (NaN in none), added to counts[0..3].
void countAround(const double* values, std::size_t size, double lo, double hi, std::uint64_t counts[4])
{
    std::size_t i = 0;
#ifdef ORDER_STATISTIC_SSE2
    const __m128d vlo = _mm_set1_pd(lo);
    const __m128d vhi = _mm_set1_pd(hi);
    __m128i belowLo = _mm_setzero_si128();
    __m128i toLo = _mm_setzero_si128();
    __m128i belowHi = _mm_setzero_si128();
    __m128i toHi = _mm_setzero_si128();
    for (; i + 2 <= size; i += 2) {
        const __m128d x = _mm_loadu_pd(values + i);
        // A true comparison is all ones, -1 as an integer.
        belowLo = _mm_sub_epi64(belowLo, _mm_castpd_si128(_mm_cmplt_pd(x, vlo)));
        toLo = _mm_sub_epi64(toLo, _mm_castpd_si128(_mm_cmple_pd(x, vlo)));
        belowHi = _mm_sub_epi64(belowHi, _mm_castpd_si128(_mm_cmplt_pd(x, vhi)));
        toHi = _mm_sub_epi64(toHi, _mm_castpd_si128(_mm_cmple_pd(x, vhi)));
    }
    const __m128i sums[4] = {belowLo, toLo, belowHi, toHi};
    for (int c = 0; c < 4; ++c) {
        std::uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums[c]);
        counts[c] = counts[c] + lanes[0] + lanes[1];
    }
#endif
    for (; i < size; ++i) {
        counts[0] = counts[0] + (values[i] < lo ? 1 : 0);
        counts[1] = counts[1] + (values[i] <= lo ? 1 : 0);
        counts[2] = counts[2] + (values[i] < hi ? 1 : 0);
        counts[3] = counts[3] + (values[i] <= hi ? 1 : 0);
    }
}

// Copies the values of values[0, size) strictly between lo and hi to
// `between` (room for one more than they are), in order; returns how many.
std::size_t copyBetween(const double* values, std::size_t size, double lo, double hi, double* between)
{
    std::size_t i = 0;
    std::size_t copied = 0;
#ifdef ORDER_STATISTIC_SSE2
    const __m128d vlo = _mm_set1_pd(lo);
    const __m128d vhi = _mm_set1_pd(hi);
    for (; i + 2 <= size; i += 2) {
        const __m128d x = _mm_loadu_pd(values + i);
        // Without a branch on the data, which would be taken at random.
        const int inside = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x, vlo), _mm_cmplt_pd(x, vhi)));
        between[copied] = values[i];
        copied = copied + static_cast<std::size_t>(inside & 1);
        between[copied] = values[i + 1];
        copied = copied + static_cast<std::size_t>(inside >> 1);
    }
#endif
    for (; i < size; ++i) {
        between[copied] = values[i];
        copied = copied + (values[i] > lo && values[i] < hi ? 1 : 0);
    }
    return copied;
}

// countAround and copyBetween in one pass: the values strictly between lo
// and hi go to `between` (in order, one written past the last, as
// copyBetween does) while its `room` slots hold them. Returns how many were
// copied, or room + 1 where they did not all fit; the counts are whole
// either way.
std::size_t countAndCopyBetween(const double* values, std::size_t size, double lo, double hi,
                                std::uint64_t counts[4], double* between, std::size_t room)
{
    std::size_t i = 0;
    std::size_t copied = 0;
#ifdef ORDER_STATISTIC_SSE2
    const __m128d vlo = _mm_set1_pd(lo);
    const __m128d vhi = _mm_set1_pd(hi);
    __m128i belowLo = _mm_setzero_si128();
    __m128i toLo = _mm_setzero_si128();
    __m128i belowHi = _mm_setzero_si128();
    __m128i toHi = _mm_setzero_si128();
    for (; i + 2 <= size && copied + 2 < room; i += 2) {
        const __m128d x = _mm_loadu_pd(values + i);
        belowLo = _mm_sub_epi64(belowLo, _mm_castpd_si128(_mm_cmplt_pd(x, vlo)));
        toLo = _mm_sub_epi64(toLo, _mm_castpd_si128(_mm_cmple_pd(x, vlo)));
        belowHi = _mm_sub_epi64(belowHi, _mm_castpd_si128(_mm_cmplt_pd(x, vhi)));
        toHi = _mm_sub_epi64(toHi, _mm_castpd_si128(_mm_cmple_pd(x, vhi)));
        const int inside = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x, vlo), _mm_cmplt_pd(x, vhi)));
        between[copied] = values[i];
        copied = copied + static_cast<std::size_t>(inside & 1);
        between[copied] = values[i + 1];
        copied = copied + static_cast<std::size_t>(inside >> 1);
    }
    const __m128i sums[4] = {belowLo, toLo, belowHi, toHi};
    for (int c = 0; c < 4; ++c) {
        std::uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums[c]);
        counts[c] = counts[c] + lanes[0] + lanes[1];
    }
#endif
    for (; i < size && copied + 1 < room; ++i) {
        counts[0] = counts[0] + (values[i] < lo ? 1 : 0);
        counts[1] = counts[1] + (values[i] <= lo ? 1 : 0);
        counts[2] = counts[2] + (values[i] < hi ? 1 : 0);
        counts[3] = counts[3] + (values[i] <= hi ? 1 : 0);
        between[copied] = values[i];
        copied = copied + (values[i] > lo && values[i] < hi ? 1 : 0);
    }
    if (i < size) {
        countAround(values + i, size - i, lo, hi, counts);
        return room + 1;
    }
    return copied;
}

#ifdef ORDER_STATISTIC_AVX2
// For each mask of 4 values, the 32-bit lanes that move the kept doubles to
// the front, in order.
struct CompressTable {
    std::int32_t lanes[16][8];
    constexpr CompressTable() : lanes()
    {
        for (int mask = 0; mask < 16; ++mask) {
            int to = 0;
            for (int from = 0; from < 4; ++from) {
                if ((mask >> from & 1) != 0) {
                    lanes[mask][2 * to] = 2 * from;
                    lanes[mask][2 * to + 1] = 2 * from + 1;
                    to = to + 1;
                }
            }
            for (; to < 4; ++to) {
                lanes[mask][2 * to] = 2 * to;
                lanes[mask][2 * to + 1] = 2 * to + 1;
            }
        }
    }
};
constexpr CompressTable COMPRESS;

// countAndCopyBetween's counts and copies, four values at a time: the
// values between go to `between` four slots at a time (those past the
// kept ones are written over by the next store), so the room must hold
// four more than those copied so far.
__attribute__((target("avx2"))) std::size_t countAndCopyBetweenAvx2(const double* values, std::size_t size,
                                                                   double lo, double hi, std::uint64_t counts[4],
                                                                   double* between, std::size_t room)
{
    std::size_t i = 0;
    std::size_t copied = 0;
    const __m256d vlo = _mm256_set1_pd(lo);
    const __m256d vhi = _mm256_set1_pd(hi);
    __m256i belowLo = _mm256_setzero_si256();
    __m256i toLo = _mm256_setzero_si256();
    __m256i belowHi = _mm256_setzero_si256();
    __m256i toHi = _mm256_setzero_si256();
    for (; i + 4 <= size && copied + 4 < room; i += 4) {
        const __m256d x = _mm256_loadu_pd(values + i);
        const __m256d ltLo = _mm256_cmp_pd(x, vlo, _CMP_LT_OQ);
        const __m256d leLo = _mm256_cmp_pd(x, vlo, _CMP_LE_OQ);
        const __m256d ltHi = _mm256_cmp_pd(x, vhi, _CMP_LT_OQ);
        const __m256d leHi = _mm256_cmp_pd(x, vhi, _CMP_LE_OQ);
        belowLo = _mm256_sub_epi64(belowLo, _mm256_castpd_si256(ltLo));
        toLo = _mm256_sub_epi64(toLo, _mm256_castpd_si256(leLo));
        belowHi = _mm256_sub_epi64(belowHi, _mm256_castpd_si256(ltHi));
        toHi = _mm256_sub_epi64(toHi, _mm256_castpd_si256(leHi));
        // Above lo and below hi (NaN is neither).
        const int inside = _mm256_movemask_pd(_mm256_andnot_pd(leLo, ltHi));
        const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(COMPRESS.lanes[inside]));
        _mm256_storeu_pd(between + copied,
                         _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(x), order)));
        copied = copied + static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(inside)));
    }
    const __m256i sums[4] = {belowLo, toLo, belowHi, toHi};
    for (int c = 0; c < 4; ++c) {
        std::uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sums[c]);
        counts[c] = counts[c] + ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
    }
    if (i == size) {
        return copied;
    }
    // The rest as the narrower pass does it, after those copied so far.
    const std::size_t rest = countAndCopyBetween(values + i, size - i, lo, hi, counts, between + copied, room - copied);
    return rest > room - copied ? room + 1 : copied + rest;
}

bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

std::size_t countAndCopy(const double* values, std::size_t size, double lo, double hi, std::uint64_t counts[4],
                         double* between, std::size_t room, SelectionCode code)
{
#ifdef ORDER_STATISTIC_AVX2
    static const bool avx2 = processorHasAvx2();
    if (code == SelectionCode::best && avx2) {
        return countAndCopyBetweenAvx2(values, size, lo, hi, counts, between, room);
    }
#endif
    (void)code;
    return countAndCopyBetween(values, size, lo, hi, counts, between, room);
}

}  // namespace

namespace {

constexpr std::size_t SAMPLE = 4096;  // values of the strided sample

}  // namespace

std::size_t selectionMemory(std::size_t size)
{
    return size + SAMPLE + size / 8 + 1;
}

double kthSmallest(std::vector<double>& memory, std::size_t size, const std::vector<double>& more,
                   std::size_t count, std::size_t k, SelectionCode code)
{
    if (count > 8 * SAMPLE && size > 0) {
        double* values = roomFor(memory, size + SAMPLE);
        double* sample = values + size;
        std::size_t sampled = 0;
        for (std::size_t i = 0; i < SAMPLE; ++i) {
            const double value = values[static_cast<std::uint64_t>(i) * size / SAMPLE];
            sample[sampled] = value;
            sampled = sampled + (value == value ? 1 : 0);
        }
        if (sampled >= SAMPLE / 2) {
            std::sort(sample, sample + sampled);
            // Four standard deviations of the sample's rank of the k-th, at least.
            const std::size_t rank =
                static_cast<std::size_t>(static_cast<std::uint64_t>(k - 1) * sampled / count);
            const std::size_t margin = 2 * static_cast<std::size_t>(std::sqrt(static_cast<double>(sampled))) + 4;
            const double lo = sample[rank > margin ? rank - margin : 0];
            const double hi = sample[std::min(sampled - 1, rank + margin)];
            // The values between lo and hi are copied as they are counted,
            // into the room the memory has already (selectionMemory's),
            // after the sample's place (lo and hi are taken); where they
            // do not fit, a second pass copies them once they are counted.
            std::uint64_t counts[4] = {0, 0, 0, 0};  // below lo, up to lo, below hi, up to hi
            const std::size_t spare = memory.capacity() - size;
            const std::size_t room = spare > more.size() + SAMPLE ? spare - more.size() - 1 : 0;
            if (room > 0) {
                values = roomFor(memory, size + room + more.size() + 1);  // within the capacity
            }
            const std::size_t fused = countAndCopy(values, size, lo, hi, counts, values + size, room, code);
            countAround(more.data(), more.size(), lo, hi, counts);
            const std::size_t belowLo = static_cast<std::size_t>(counts[0]);
            const std::size_t toLo = static_cast<std::size_t>(counts[1]);
            const std::size_t belowHi = static_cast<std::size_t>(counts[2]);
            const std::size_t toHi = static_cast<std::size_t>(counts[3]);
            if (k > belowLo && k <= toLo) {
                return lo;
            }
            if (k > belowHi && k <= toHi) {
                return hi;
            }
            if (k > toLo && k <= belowHi) {
                const std::size_t inside = belowHi - toLo;
                std::size_t copied = fused;
                if (fused > room) {
                    values = roomFor(memory, size + inside + 1);
                    copied = copyBetween(values, size, lo, hi, values + size);
                }
                double* between = values + size;
                for (const double value : more) {
                    between[copied] = value;
                    copied = copied + (value > lo && value < hi ? 1 : 0);
                }
                const std::size_t r = k - toLo - 1;
                std::nth_element(between, between + r, between + inside);
                return between[r];
            }
        }
    }
    // The bracket missed (or the values are few): select among all.
    double* values = roomFor(memory, size + count);
    double* all = values + size;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < size; ++i) {
        all[copied] = values[i];
        copied = copied + (values[i] == values[i] ? 1 : 0);
    }
    for (const double value : more) {
        all[copied] = value;
        copied = copied + 1;
    }
    std::nth_element(all, all + (k - 1), all + count);
    return all[k - 1];
}

