#include "order_statistic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

constexpr std::size_t SAMPLE = 4096;  // values of the strided sample

// Where one selection stands between its passes.
struct Bracket {
    bool sampled = false;        // lo and hi taken from the sample
    double lo = 0.0;
    double hi = 0.0;
    std::uint64_t counts[4] = {0, 0, 0, 0};  // below lo, up to lo, below hi, up to hi
    std::size_t offset = 0;      // of its values between lo and hi in the work
    std::size_t room = 0;        // slots for them there
    std::size_t copied = 0;
    bool overflowed = false;     // they did not all fit: a pass of their own copies them
    bool found = false;
};

// The bracket around the k-th from a strided sample of the values, sorted
// in the work's first SAMPLE slots; none where the values are few or the
// sample mostly NaN.
void sampleBracket(const Selection& s, std::vector<double>& work, Bracket& b)
{
    const std::size_t size = s.values->size();
    if (!(s.count > 8 * SAMPLE && size > 0)) {
        return;
    }
    double* sample = roomFor(work, SAMPLE);
    double buffer[1];
    std::size_t sampled = 0;
    for (std::size_t i = 0; i < SAMPLE; ++i) {
        const std::size_t at = static_cast<std::size_t>(static_cast<std::uint64_t>(i) * size / SAMPLE);
        const double value = *s.values->read(at, at + 1, buffer);
        sample[sampled] = value;
        sampled = sampled + (value == value ? 1 : 0);
    }
    if (sampled < SAMPLE / 2) {
        return;
    }
    std::sort(sample, sample + sampled);
    // Four standard deviations of the sample's rank of the k-th, at least.
    const std::size_t rank = static_cast<std::size_t>(static_cast<std::uint64_t>(s.k - 1) * sampled / s.count);
    const std::size_t margin = 2 * static_cast<std::size_t>(std::sqrt(static_cast<double>(sampled))) + 4;
    b.lo = sample[rank > margin ? rank - margin : 0];
    b.hi = sample[std::min(sampled - 1, rank + margin)];
    b.sampled = true;
}

// The largest of the values and those of `more` below `bound` (a pass of
// its own over the values).
double largestBelow(const Selection& s, double bound)
{
    double largest = -std::numeric_limits<double>::infinity();
    forEachBlock(*s.values, [&](std::size_t, const double* values, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            largest = values[i] < bound && values[i] > largest ? values[i] : largest;
        }
    });
    for (const double value : *s.more) {
        largest = value < bound && value > largest ? value : largest;
    }
    return largest;
}

// The k-th from its bracket's counts, where it is lo or hi; and the
// (k-1)-th where asked for: the same end unless the k-th is the first
// value equal to it.
bool atAnEnd(const Selection& s, const Bracket& b, double& result)
{
    for (const int end : {0, 2}) {
        if (s.k > b.counts[end] && s.k <= b.counts[end + 1]) {
            result = end == 0 ? b.lo : b.hi;
            if (s.previous != nullptr) {
                *s.previous = s.k - 1 > b.counts[end] ? result : largestBelow(s, result);
            }
            return true;
        }
    }
    return false;
}

// The k-th among `copied` values between lo and hi at `between` (room for
// those of `more` too), with those of `more` between lo and hi after them.
// Where they are many, a bracket of their own narrows them down first (a
// few per cent again, for std::nth_element, whose unpredictable branches
// cost some 20 ns a value), unless a zero could lie between lo and hi: of
// values that compare equal, only zeros differ in their bits (+0 and -0),
// so the k-th found is the same double whichever way it is found but for a
// zero, which only the sample of all the values, as always, may pick.
double selectBetween(const Selection& s, const Bracket& b, double* between, std::size_t copied, SelectionCode code)
{
    for (const double value : *s.more) {
        between[copied] = value;
        copied = copied + (value > b.lo && value < b.hi ? 1 : 0);
    }
    const std::size_t r = s.k - static_cast<std::size_t>(b.counts[1]) - 1;
    // The (k-1)-th: lo where the k-th is the first value between, else the
    // largest of those before the k-th among them.
    double* previous = s.previous != nullptr && r > 0 ? s.previous : nullptr;
    if (s.previous != nullptr && r == 0) {
        *s.previous = b.lo;
    }
    if (copied > 8 * SAMPLE && !(b.lo < 0.0 && b.hi > 0.0)) {
        std::vector<double> work;
        work.reserve(selectionWork(copied));
        const std::vector<double> none;
        const HeldValues held(between, copied);
        Selection inner{&held, &none, copied, r + 1};
        inner.previous = previous;
        double result = 0.0;
        kthSmallestOfEach(&inner, 1, &result, work, code);
        return result;
    }
    std::nth_element(between, between + r, between + copied);
    if (previous != nullptr) {
        *previous = *std::max_element(between, between + r);
    }
    return between[r];
}

// A pass of its own over one selection's values: those between lo and hi
// copied into the work (room for inside + 1 of them), returns how many.
std::size_t copyAllBetween(const Selection& s, const Bracket& b, std::vector<double>& work, std::size_t inside)
{
    double* between = roomFor(work, inside + 1);
    std::size_t copied = 0;
    forEachBlock(*s.values, [&](std::size_t, const double* values, std::size_t size) {
        copied = copied + copyBetween(values, size, b.lo, b.hi, between + copied);
    });
    return copied;
}

// The bracket missed (or the values are few): a selection among all.
double selectAmongAll(const Selection& s, std::vector<double>& work, bool observe)
{
    double* all = roomFor(work, s.count);
    std::size_t copied = 0;
    forEachBlock(*s.values, [&](std::size_t from, const double* values, std::size_t size) {
        if (observe && s.observer != nullptr) {
            s.observer->see(from, values, size);
        }
        for (std::size_t i = 0; i < size; ++i) {
            all[copied] = values[i];
            copied = copied + (values[i] == values[i] ? 1 : 0);
        }
    });
    for (const double value : *s.more) {
        all[copied] = value;
        copied = copied + 1;
    }
    std::nth_element(all, all + (s.k - 1), all + s.count);
    if (s.previous != nullptr) {
        *s.previous = *std::max_element(all, all + (s.k - 1));
    }
    return all[s.k - 1];
}

}  // namespace

std::size_t selectionWork(std::size_t size)
{
    return SAMPLE + size / 8 + 1;
}

std::size_t selectionMemory(std::size_t size)
{
    return size + selectionWork(size);
}

void kthSmallestOfEach(const Selection* selections, std::size_t number, double* results,
                       std::vector<double>& work, SelectionCode code)
{
    std::vector<Bracket> brackets(number);
    std::size_t sampled = 0;
    for (std::size_t s = 0; s < number; ++s) {
        sampleBracket(selections[s], work, brackets[s]);
        sampled = sampled + (brackets[s].sampled ? 1 : 0);
    }
    // The values between each bracket's ends go, as they are counted, into
    // its share of the room the work has already (lo and hi are taken, so
    // the sample's slots are free): an eighth of its values at most, which
    // holds them but for a sample unlike the whole. Growing the work within
    // its capacity writes no more than that.
    std::size_t end = 0;
    const std::size_t share = sampled > 0 ? work.capacity() / sampled : 0;
    for (std::size_t s = 0; s < number; ++s) {
        Bracket& b = brackets[s];
        const std::size_t extra = selections[s].more->size() + 1;
        if (b.sampled && share > extra + SAMPLE) {
            b.offset = end;
            b.room = std::min(share - extra, selections[s].values->size() / 8 + SAMPLE);
            end = end + b.room + extra;
        }
    }
    double* between = roomFor(work, end);
    double buffer[VALUE_BLOCK];
    std::size_t longest = 0;
    for (std::size_t s = 0; s < number; ++s) {
        longest = brackets[s].sampled ? std::max(longest, selections[s].values->size()) : longest;
    }
    for (std::size_t from = 0; from < longest; from += VALUE_BLOCK) {
        for (std::size_t s = 0; s < number; ++s) {
            Bracket& b = brackets[s];
            const std::size_t size = selections[s].values->size();
            if (!b.sampled || from >= size) {
                continue;
            }
            const std::size_t to = std::min(size, from + VALUE_BLOCK);
            const double* values = selections[s].values->read(from, to, buffer);
            if (selections[s].observer != nullptr) {
                selections[s].observer->see(from, values, to - from);
            }
            if (b.overflowed) {
                countAround(values, to - from, b.lo, b.hi, b.counts);
                continue;
            }
            const std::size_t left = b.room - b.copied;
            const std::size_t copied =
                countAndCopy(values, to - from, b.lo, b.hi, b.counts, between + b.offset + b.copied, left, code);
            b.overflowed = copied > left;
            b.copied = b.overflowed ? b.copied : b.copied + copied;
        }
    }
    // Those whose values between fit first, while the work holds them; then
    // each of the others in passes of its own.
    for (std::size_t s = 0; s < number; ++s) {
        Bracket& b = brackets[s];
        if (!b.sampled) {
            continue;
        }
        countAround(selections[s].more->data(), selections[s].more->size(), b.lo, b.hi, b.counts);
        if (atAnEnd(selections[s], b, results[s])) {
            b.found = true;
        } else if (selections[s].k > b.counts[1] && selections[s].k <= b.counts[2] && !b.overflowed) {
            results[s] = selectBetween(selections[s], b, work.data() + b.offset, b.copied, code);
            b.found = true;
        }
    }
    for (std::size_t s = 0; s < number; ++s) {
        Bracket& b = brackets[s];
        if (b.found) {
            continue;
        }
        const std::size_t k = selections[s].k;
        if (b.sampled && k > b.counts[1] && k <= b.counts[2]) {
            const std::size_t inside = static_cast<std::size_t>(b.counts[2] - b.counts[1]);
            const std::size_t copied = copyAllBetween(selections[s], b, work, inside);
            results[s] = selectBetween(selections[s], b, work.data(), copied, code);
        } else {
            results[s] = selectAmongAll(selections[s], work, !b.sampled);
        }
    }
}

double kthSmallest(const double* values, std::size_t size, const std::vector<double>& more, std::size_t count,
                   std::size_t k, std::vector<double>& work, SelectionCode code)
{
    const HeldValues held(values, size);
    const Selection selection{&held, &more, count, k};
    double result = 0.0;
    kthSmallestOfEach(&selection, 1, &result, work, code);
    return result;
}
