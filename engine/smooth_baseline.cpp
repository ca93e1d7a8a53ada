// Levels on a smooth baseline.
//
// Model: z_j = level of j's segment + b(j) + noise, where b is a cubic
// B-spline with uniform knots, `intervals` of them over the trace (the basis
// of the smooth trends of Eilers and Marx 1996). Cost: the summed squares of
// the residuals, the short-segment charges and one penalty per step as in
// the staircase (optimal_partition.h), plus half a penalty per coefficient
// of b beyond a constant (the levels hold the constant): a step is a size
// and a place chosen among all positions, which is what the 2 ln n of the
// penalty pays for (penalty.cpp), a coefficient at a fixed knot is a size
// alone, the ln n of Schwarz's criterion. A slow swing spread over a
// staircase costs a few steps per period, and more where the treads are
// long; the spline needs about four coefficients per period.
//
// Signature (treadsWander): on a staircase that follows a wander the treads
// slope and bend; on flat treads the least-squares coefficients of a line
// and a parabola over each tread, in standard errors, are about N(0, 1), so
// their squares, summed over the treads, exceed their count by more than a
// few of its standard deviations sqrt(2 count) only where the treads are not
// flat. Only then is the model tried: ordinary staircases pay one pass over
// the trace for it.
//
// Acceptance: the baseline must leave the treads of the trace less the
// baseline flat. Where they still slope and bend, the bends come from steps
// too small or too dense for the staircase (a random walk of them has a slow
// component the spline takes), not from a wander, and the fit is refused.
// The test is put first to the most pliant baselines of the ladder, fitted
// with the staircase's levels (two fits, no segmentation): where even they
// leave its treads bending, the search is not run (on dense staircases it
// was more than half of the analysis, only to be refused).
//
// Fit: block coordinate descent on that cost (each step lowers it or keeps
// it). Given the breakpoints, the levels and the baseline are the joint
// least-squares fit (JointFit: the levels eliminated, banded normal
// equations for the spline's coefficients, solved by a band Cholesky
// factor); given the baseline, the breakpoints are the engine's own
// segmentation of the trace less the baseline. Two starts: the spline of the
// whole trace, which takes in all of a wander (and some of the steps, which
// the first segmentation finds in what is left all the same), and the
// baseline that goes with the staircase's breakpoints (where the steps are
// large, it starts next to the answer).
//
// Spacings: 4, 6, 8, 12, 16, ... intervals while they span at least
// SHORTEST_SPACING samples, from the finest on, each start scanned with a
// short alternation; the cheapest spacing is then fitted in full, each start
// going on from where its scan ended (the first rounds of the full fit are
// that scan, the same doubles). Each
// round is linear in the trace's length (a few passes and a band solve of
// bounded width; the segmentation's own work aside), and only + - * / and
// sqrt are used, so every build gives the same doubles.
#include "smooth_baseline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define SMOOTH_BASELINE_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::int64_t FEWEST_INTERVALS = 4;
constexpr std::int64_t SHORTEST_SPACING = 128;
// The treads' slopes and curvatures, each in standard errors and squared,
// must exceed their count (what flat treads in noise give) by this many of
// their standard deviations.
constexpr double WANDER_EVIDENCE = 3.0;
// The fit's own treads, on the trace less its baseline, must stay below this
// to count as flat (on seeded swings under 4-sigma steps they give -4 to 2,
// mostly below 0; where a random walk of dense small steps passes for a
// wander, -1 to 17, mostly above 4).
constexpr double FLAT_EVIDENCE = 2.0;
// A coefficient of the baseline pays this share of a step's penalty: a step
// is a size and a place chosen among all positions (whence the 2 ln n of
// the penalty), a coefficient at a fixed knot a size alone (the Schwarz
// charge of one parameter, ln n).
constexpr double COEFFICIENT_SHARE = 0.5;
constexpr int SCAN_ROUNDS = 2;
constexpr int PATIENCE = 3;
// The first rounds segment at a raised penalty, so that the small steps a
// first baseline leaves (or the staircase had) go before the baseline is
// fitted to the steps: otherwise baseline and small steps can hold each
// other in place, a fixed point of the alternation that is not the optimum.
constexpr int EARLY_SCALES = 2;
constexpr double EARLY_SCALE[EARLY_SCALES] = {4.0, 2.0};
constexpr int BASELINE_ROUNDS = 8;
// The normal equations given the breakpoints are banded, of half-bandwidth
// the widest span of coefficients under one segment's level; a spacing at
// which a segment (other than the widest) spans more is not fitted, which
// bounds the work by count * WIDEST_BAND^2.
constexpr std::int64_t WIDEST_BAND = 48;
// Added to the normal matrix's diagonal, relative to its mean: it keeps the
// factor defined where a knot interval holds no sample and moves nothing else.
constexpr double RIDGE = 1e-9;

// A cubic B-spline with uniform knots over samples 0..count-1.
class CubicSpline {
public:
    CubicSpline(std::int64_t count, std::int64_t intervals)
        : intervals_(intervals), scale_(static_cast<double>(intervals) / static_cast<double>(count))
    {
    }

    std::int64_t coefficients() const { return intervals_ + 3; }

    // The four basis functions that are not zero at sample j (taken at its
    // middle, j + 1/2), and the index of the first.
    std::int64_t basisAt(std::int64_t j, double* basis) const
    {
        const double x = (static_cast<double>(j) + 0.5) * scale_;
        std::int64_t m = static_cast<std::int64_t>(x);
        m = m < intervals_ ? m : intervals_ - 1;
        const double f = x - static_cast<double>(m);
        const double g = 1.0 - f;
        const double f2 = f * f;
        const double f3 = f2 * f;
        basis[0] = (g * g * g) / 6.0;
        basis[1] = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
        basis[2] = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
        basis[3] = f3 / 6.0;
        return m;
    }

private:
    std::int64_t intervals_;
    double scale_;
};

// A symmetric positive definite band matrix, row i holding the entries from
// column i - width to i; factorised in place into its Cholesky factor.
struct Band {
    std::int64_t size = 0;
    std::int64_t width = 0;
    std::vector<double> entries;

    void reset(std::int64_t rows, std::int64_t halfWidth)
    {
        size = rows;
        width = halfWidth;
        entries.assign(static_cast<std::size_t>(rows * (halfWidth + 1)), 0.0);
    }
    double& at(std::int64_t i, std::int64_t k) { return entries[static_cast<std::size_t>(i * (width + 1) + (i - k))]; }

    void factorise(double ridge)
    {
        for (std::int64_t i = 0; i < size; ++i) {
            const std::int64_t low = i - width < 0 ? 0 : i - width;
            for (std::int64_t k = low; k <= i; ++k) {
                double sum = at(i, k);
                for (std::int64_t p = low > k - width ? low : k - width; p < k; ++p) {
                    sum = sum - at(i, p) * at(k, p);
                }
                if (k < i) {
                    at(i, k) = sum / at(k, k);
                } else {
                    sum = sum + ridge;
                    at(i, i) = std::sqrt(sum > ridge ? sum : ridge);
                }
            }
        }
    }

    // Solves with the factor, in place.
    void solve(std::vector<double>& x)
    {
        for (std::int64_t i = 0; i < size; ++i) {
            double sum = x[i];
            for (std::int64_t p = i - width < 0 ? 0 : i - width; p < i; ++p) {
                sum = sum - at(i, p) * x[p];
            }
            x[i] = sum / at(i, i);
        }
        for (std::int64_t i = size - 1; i >= 0; --i) {
            double sum = x[i];
            for (std::int64_t q = i + 1; q < size && q <= i + width; ++q) {
                sum = sum - at(q, i) * x[q];
            }
            x[i] = sum / at(i, i);
        }
    }
};

// The least-squares baseline given the breakpoints. With the levels taken
// out (each segment's level is its weighted mean of z - b), the spline's
// coefficients c solve
//   (B'WB - sum_s u_s u_s' / w_s) c = B'Wz - sum_s u_s (sum of w z over s) / w_s,
// u_s = B'W 1_s the basis summed over segment s and w_s its weight; the sum
// leaves out the widest segment, whose level the spline's constant takes
// (the basis sums to 1), so that the matrix is not singular.
class JointFit {
public:
    JointFit(const PreparedTrace& trace, std::int64_t intervals) : spline_(trace.count, intervals)
    {
        const std::int64_t size = spline_.coefficients();
        gram_.assign(static_cast<std::size_t>(4 * size), 0.0);
        moments_.assign(static_cast<std::size_t>(size), 0.0);
        double basis[4];
        double total = 0.0;
        for (std::int64_t j = 0; j < trace.count; ++j) {
            const double w = trace.weight(j);
            if (!(w > 0.0)) {
                continue;
            }
            const std::int64_t first = spline_.basisAt(j, basis);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c <= r; ++c) {
                    gram_[static_cast<std::size_t>(4 * (first + r) + (r - c))] += w * (basis[r] * basis[c]);
                }
                moments_[first + r] += basis[r] * (w * trace.z[j]);
            }
            total = total + w;
        }
        ridge_ = RIDGE * (total / static_cast<double>(size)) + RIDGE;
    }

    std::int64_t coefficients() const { return spline_.coefficients(); }

    // The baseline's values at every sample; false when a segment other than
    // the widest spans more coefficients than WIDEST_BAND allows.
    bool fit(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, std::vector<double>& values)
    {
        const std::int64_t size = spline_.coefficients();
        const std::size_t segments = breakpoints.size() + 1;
        sums_.assign(segments, Sums{});
        std::size_t widest = 0;
        double basis[4];
        for (std::size_t k = 0; k < segments; ++k) {
            const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
            const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
            Sums& s = sums_[k];
            s.first = spline_.basisAt(begin, basis);
            s.last = spline_.basisAt(end - 1, basis) + 3;
            for (std::int64_t j = begin; j < end; ++j) {
                const double w = trace.weight(j);
                s.weight = s.weight + w;
                s.sumZ = s.sumZ + w * trace.z[j];
            }
            if (s.weight > sums_[widest].weight) {
                widest = k;
            }
        }
        std::int64_t width = 3;
        for (std::size_t k = 0; k < segments; ++k) {
            if (k != widest && sums_[k].weight > 0.0 && sums_[k].last - sums_[k].first > width) {
                width = sums_[k].last - sums_[k].first;
            }
        }
        if (width > WIDEST_BAND) {
            return false;
        }
        band_.reset(size, width);
        rhs_ = moments_;
        for (std::int64_t i = 0; i < size; ++i) {
            for (std::int64_t d = 0; d < 4 && d <= i; ++d) {
                band_.at(i, i - d) = gram_[static_cast<std::size_t>(4 * i + d)];
            }
        }
        for (std::size_t k = 0; k < segments; ++k) {
            const Sums& s = sums_[k];
            if (k == widest || !(s.weight > 0.0)) {
                continue;
            }
            const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
            const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
            u_.assign(static_cast<std::size_t>(s.last - s.first + 1), 0.0);
            for (std::int64_t j = begin; j < end; ++j) {
                const double w = trace.weight(j);
                if (!(w > 0.0)) {
                    continue;
                }
                const std::int64_t first = spline_.basisAt(j, basis) - s.first;
                for (int r = 0; r < 4; ++r) {
                    u_[first + r] += w * basis[r];
                }
            }
            const double mean = s.sumZ / s.weight;
            for (std::int64_t a = 0; a < static_cast<std::int64_t>(u_.size()); ++a) {
                rhs_[s.first + a] -= u_[a] * mean;
                for (std::int64_t b = 0; b <= a; ++b) {
                    band_.at(s.first + a, s.first + b) -= u_[a] * (u_[b] / s.weight);
                }
            }
        }
        band_.factorise(ridge_);
        band_.solve(rhs_);
        values.resize(static_cast<std::size_t>(trace.count));
        for (std::int64_t j = 0; j < trace.count; ++j) {
            const std::int64_t first = spline_.basisAt(j, basis);
            double value = 0.0;
            for (int r = 0; r < 4; ++r) {
                value = value + rhs_[first + r] * basis[r];
            }
            values[j] = value;
        }
        return true;
    }

private:
    struct Sums {
        std::int64_t first = 0;  // coefficients under the segment
        std::int64_t last = 0;
        double weight = 0.0;
        double sumZ = 0.0;
    };
    CubicSpline spline_;
    std::vector<double> gram_;     // B'WB, 4 per row
    std::vector<double> moments_;  // B'Wz
    double ridge_ = 0.0;
    std::vector<Sums> sums_;
    std::vector<double> u_;
    std::vector<double> rhs_;
    Band band_;
};

// One tread's sums about its means (d the position less its mean, r the
// weighted residual of z from its mean): the sums of w d^2, w d^3, w d^4,
// r d and r d^2, each in sample order.
struct TreadSums {
    double weight = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    double s4 = 0.0;
    double cross1 = 0.0;
    double cross2 = 0.0;
};

TreadSums weightedTread(const PreparedTrace& trace, std::int64_t begin, std::int64_t end)
{
    TreadSums sums;
    const StretchMeans means = stretchMeans(trace, begin, end);
    sums.weight = means.weight;
    if (!(means.weight > 0.0)) {
        return sums;
    }
    for (std::int64_t j = begin; j < end; ++j) {
        const double w = trace.weight(j);
        const double d = static_cast<double>(j - begin) - means.position;
        const double d2 = d * d;
        const double r = w * (trace.z[j] - means.z);
        sums.s2 = sums.s2 + w * d2;
        sums.s3 = sums.s3 + w * (d2 * d);
        sums.s4 = sums.s4 + w * (d2 * d2);
        sums.cross1 = sums.cross1 + r * d;
        sums.cross2 = sums.cross2 + r * d2;
    }
    return sums;
}

// Without weights, weightedTread's doubles with less work: a weight of 1
// leaves every product by it as it is, the tread's weight and sum of
// positions are whole numbers every partial sum holds exactly (up to 2^26
// samples), its sum of z is unweightedSegmentSums' (the same doubles), and
// the sums of powers of d depend on the tread's length alone, so they are
// formed once per length. The mean position is then (n - 1) / 2 exactly,
// so d is a multiple of 1/2 below 2^26 and d + 1 is exact: d steps by 1
// instead of being formed from j. With SSE2 two treads are summed side by
// side, one in each half of a register, each in its own sample order
// (which two share a register changes no double).
class UnweightedTreads {
public:
    static constexpr std::int64_t EXACT_UP_TO = std::int64_t{1} << 26;
    static constexpr std::int64_t CACHED_UP_TO = 1 << 16;  // lengths whose powers are kept

    // The sums of every tread, all of at most EXACT_UP_TO samples.
    static void all(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints,
                    std::vector<TreadSums>& treads)
    {
        const std::size_t segments = breakpoints.size() + 1;
        const auto beginOf = [&](std::size_t k) { return k == 0 ? std::int64_t{0} : breakpoints[k - 1]; };
        const auto endOf = [&](std::size_t k) { return k < breakpoints.size() ? breakpoints[k] : trace.count; };
        treads.assign(segments, TreadSums{});
        std::vector<Powers> byLength;
        std::vector<Tread> at;
        std::vector<double> zSums;
        // A stretch of treads at a time (stretchFrom): its sums of z, then
        // its crosses, which read the same samples again while they are in
        // cache (one pass over the trace from memory, not two).
        for (std::size_t first = 0; first < segments;) {
            const std::size_t last = stretchFrom(trace, breakpoints, first);
            zSums.resize(last - first);
            unweightedSegmentSums(trace, breakpoints, first, last, zSums.data());
            at.resize(last - first);
            for (std::size_t k = first; k < last; ++k) {
                const std::int64_t begin = beginOf(k);
                const std::int64_t n = endOf(k) - begin;
                TreadSums& sums = treads[k];
                Tread& tread = at[k - first];
                sums.weight = static_cast<double>(n);
                tread = Tread{trace.z + begin, n, 0.0, 0.0};
                if (!(sums.weight > 0.0)) {
                    continue;
                }
                tread.meanT = static_cast<double>(n * (n - 1) / 2) / sums.weight;
                tread.meanZ = zSums[k - first] / sums.weight;
                const Powers powers = powersOf(n, tread.meanT, byLength);
                sums.s2 = powers.s2;
                sums.s3 = powers.s3;
                sums.s4 = powers.s4;
            }
            std::size_t k = first;
#ifdef SMOOTH_BASELINE_SSE2
            for (; k + 2 <= last; k += 2) {
                crossesSideBySide(at[k - first], at[k + 1 - first], treads[k], treads[k + 1]);
            }
#endif
            for (; k < last; ++k) {
                crosses(at[k - first], 0, treads[k]);
            }
            first = last;
        }
    }

private:
    struct Powers {
        double s2 = 0.0;
        double s3 = 0.0;
        double s4 = 0.0;
        bool known = false;
    };
    struct Tread {
        const double* z;
        std::int64_t n;
        double meanT;
        double meanZ;
    };

    static Powers powersOf(std::int64_t n, double meanT, std::vector<Powers>& byLength)
    {
        if (n <= CACHED_UP_TO && static_cast<std::size_t>(n) < byLength.size() &&
            byLength[static_cast<std::size_t>(n)].known) {
            return byLength[static_cast<std::size_t>(n)];
        }
        Powers powers;
        double d = -meanT;
        for (std::int64_t i = 0; i < n; ++i, d = d + 1.0) {
            const double d2 = d * d;
            powers.s2 = powers.s2 + d2;
            powers.s3 = powers.s3 + d2 * d;
            powers.s4 = powers.s4 + d2 * d2;
        }
        powers.known = true;
        if (n <= CACHED_UP_TO) {
            if (byLength.size() <= static_cast<std::size_t>(n)) {
                byLength.resize(static_cast<std::size_t>(n) + 1);
            }
            byLength[static_cast<std::size_t>(n)] = powers;
        }
        return powers;
    }

    // The sums of r d and r d^2 over samples from..n-1, after those in sums.
    static void crosses(const Tread& t, std::int64_t from, TreadSums& sums)
    {
        double cross1 = sums.cross1;
        double cross2 = sums.cross2;
        double d = static_cast<double>(from) - t.meanT;
        for (std::int64_t i = from; i < t.n; ++i, d = d + 1.0) {
            const double r = t.z[i] - t.meanZ;
            cross1 = cross1 + r * d;
            cross2 = cross2 + r * (d * d);
        }
        sums.cross1 = cross1;
        sums.cross2 = cross2;
    }

#ifdef SMOOTH_BASELINE_SSE2
    static void crossesSideBySide(const Tread& a, const Tread& b, TreadSums& sumsA, TreadSums& sumsB)
    {
        const std::int64_t shared = a.n < b.n ? a.n : b.n;
        __m128d d = _mm_set_pd(-b.meanT, -a.meanT);
        const __m128d meanZ = _mm_set_pd(b.meanZ, a.meanZ);
        const __m128d one = _mm_set1_pd(1.0);
        __m128d cross1 = _mm_setzero_pd();
        __m128d cross2 = _mm_setzero_pd();
        for (std::int64_t i = 0; i < shared; ++i) {
            const __m128d z = _mm_loadh_pd(_mm_load_sd(a.z + i), b.z + i);
            const __m128d r = _mm_sub_pd(z, meanZ);
            cross1 = _mm_add_pd(cross1, _mm_mul_pd(r, d));
            cross2 = _mm_add_pd(cross2, _mm_mul_pd(r, _mm_mul_pd(d, d)));
            d = _mm_add_pd(d, one);
        }
        double c1[2];
        double c2[2];
        _mm_storeu_pd(c1, cross1);
        _mm_storeu_pd(c2, cross2);
        sumsA.cross1 = c1[0];
        sumsA.cross2 = c2[0];
        sumsB.cross1 = c1[1];
        sumsB.cross2 = c2[1];
        crosses(a, shared, sumsA);
        crosses(b, shared, sumsB);
    }
#endif
};

}  // namespace

double wanderEvidence(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double variance)
{
    if (breakpoints.empty() || !(variance > 0.0)) {
        return 0.0;
    }
    // Per tread, the least-squares coefficients of the polynomials of degree
    // 1 and 2 orthogonal over its samples (d and d^2 - alpha d - beta, d the
    // position less its mean), in standard errors: each about N(0, 1) on a
    // flat tread, so their squares sum to about their count.
    double squares = 0.0;
    double terms = 0.0;
    std::vector<TreadSums> treads;
    if (trace.weights.empty() && trace.count <= UnweightedTreads::EXACT_UP_TO) {
        UnweightedTreads::all(trace, breakpoints, treads);
    } else {
        for (std::size_t k = 0; k <= breakpoints.size(); ++k) {
            const std::int64_t begin = k == 0 ? 0 : breakpoints[k - 1];
            const std::int64_t end = k < breakpoints.size() ? breakpoints[k] : trace.count;
            treads.push_back(weightedTread(trace, begin, end));
        }
    }
    for (const TreadSums& t : treads) {
        if (!(t.weight > 0.0) || !(t.s2 > 0.0)) {
            continue;  // one sample: no slope
        }
        squares = squares + (t.cross1 * t.cross1) / (variance * t.s2);
        terms = terms + 1.0;
        const double alpha = t.s3 / t.s2;
        const double norm2 = t.s4 - alpha * t.s3 - t.s2 * (t.s2 / t.weight);
        if (norm2 > 1e-9 * t.s4) {  // three samples or more
            const double c2 = t.cross2 - alpha * t.cross1;
            squares = squares + (c2 * c2) / (variance * norm2);
            terms = terms + 1.0;
        }
    }
    return terms > 0.0 ? (squares - terms) / std::sqrt(2.0 * terms) : 0.0;
}

namespace {

// Where an alternation stood when it ended: the breakpoints of its last
// segmentation and the rounds it had run, `open` where it ended only for
// the rounds it was given (so that more rounds would go on from there).
struct Alternation {
    std::vector<std::int64_t> breakpoints;
    int rounds = 0;
    bool open = false;
};

// The alternation at one spacing from round `round` on, for at most `rounds`
// segmentations in all, `baseline` being the fit given `breakpoints`; the
// last call of `segment` is on the trace less the baseline it leaves.
// Returns the penalised cost of that fit (infinity, given a `variance`,
// where the treads of the trace less the baseline still show a wander), and
// records where it ended in `ended`.
double proceed(PreparedTrace& trace, JointFit& joint, std::vector<std::int64_t> breakpoints, int round,
               double penalty, int rounds, const BaselineSegmentation& segment, std::vector<double>& baseline,
               std::vector<double>& scratch, const double* variance, Alternation* ended)
{
    const double charge = COEFFICIENT_SHARE * penalty * static_cast<double>(joint.coefficients() - 1);
    double* original = trace.z;
    std::vector<std::int64_t> next;
    double cost = std::numeric_limits<double>::infinity();
    for (; round < rounds; ++round) {
        scratch.resize(static_cast<std::size_t>(trace.count));
        for (std::int64_t j = 0; j < trace.count; ++j) {
            scratch[j] = original[j] - baseline[j];
        }
        trace.z = scratch.data();
        cost = segment(trace, round < EARLY_SCALES ? EARLY_SCALE[round] : 1.0, next) + charge;
        trace.z = original;
        const bool settled = round > EARLY_SCALES && next == breakpoints;
        breakpoints.swap(next);
        const bool last = settled || round + 1 == rounds;
        if (last && ended != nullptr) {
            ended->breakpoints = breakpoints;
            ended->rounds = round + 1;
            ended->open = !settled;
        }
        if (last || !joint.fit(trace, breakpoints, baseline)) {
            // The treads of this round's fit, on the trace less the baseline
            // it was segmented on (scratch still holds it).
            if (variance != nullptr) {
                trace.z = scratch.data();
                const bool bends = wanderEvidence(trace, breakpoints, *variance) >= FLAT_EVIDENCE;
                trace.z = original;
                if (bends) {
                    return std::numeric_limits<double>::infinity();
                }
            }
            return cost;
        }
    }
    return cost;
}

// The alternation at one spacing from the baseline that goes with `start`
// (infinity where the spacing cannot be fitted).
double alternate(PreparedTrace& trace, JointFit& joint, const std::vector<std::int64_t>& start, double penalty,
                 int rounds, const BaselineSegmentation& segment, std::vector<double>& baseline,
                 std::vector<double>& scratch, const double* variance = nullptr, Alternation* ended = nullptr)
{
    if (!joint.fit(trace, start, baseline)) {
        return std::numeric_limits<double>::infinity();
    }
    return proceed(trace, joint, start, 0, penalty, rounds, segment, baseline, scratch, variance, ended);
}

// Whether the most pliant baselines of the ladder, fitted with the levels
// of the staircase, leave its treads flat (FLAT_EVIDENCE): the acceptance
// test put first, where it costs two fits and no segmentation. The two
// finest spacings (one of each family, 4 * 2^k and 6 * 2^k intervals) hold
// every coarser one of their family (their knots are a subset), so the
// search's baselines are among theirs: where even these leave the treads
// bending, the bends are not smooth (steps too small or too dense for the
// staircase, a random walk of them) and the search is not run. This is a
// judgement, not a bound (the search's fits have breakpoints of their own):
// on dense staircases those fits were refused all the same, and no search
// that stood on the engine's seeded traces or the accuracy scenarios is
// stopped by it. Where neither can be fitted (a segment spans too many
// coefficients) the search decides as it always did.
bool finestCanFlatten(PreparedTrace& trace, const std::vector<std::int64_t>& staircase,
                      std::vector<JointFit>& finest, double variance, std::vector<double>& baseline,
                      std::vector<double>& scratch)
{
    bool fitted = false;
    for (JointFit& joint : finest) {
        if (!joint.fit(trace, staircase, baseline)) {
            continue;
        }
        fitted = true;
        scratch.resize(static_cast<std::size_t>(trace.count));
        double* original = trace.z;
        for (std::int64_t j = 0; j < trace.count; ++j) {
            scratch[j] = original[j] - baseline[j];
        }
        trace.z = scratch.data();
        const bool flat = wanderEvidence(trace, staircase, variance) < FLAT_EVIDENCE;
        trace.z = original;
        if (flat) {
            return true;
        }
    }
    return !fitted;
}

}  // namespace

bool treadsWander(const PreparedTrace& trace, const std::vector<std::int64_t>& breakpoints, double variance)
{
    return wanderEvidence(trace, breakpoints, variance) >= WANDER_EVIDENCE;
}

double fitSmoothBaseline(PreparedTrace& trace, const std::vector<std::int64_t>& staircase, double penalty,
                         double variance, const BaselineSegmentation& segment)
{
    std::vector<double> baseline;
    std::vector<double> scratch;
    const std::vector<std::int64_t> none;
    const std::vector<std::int64_t>* starts[2] = {&none, &staircase};
    double best = std::numeric_limits<double>::infinity();
    std::int64_t chosen = 0;
    int from = 0;
    // 4, 6, 8, 12, 16, 24, ... intervals (a spacing within a factor of
    // sqrt(2) or so of any other), scanned from the finest: the cost falls
    // as the spacing widens (fewer coefficients) until the spline no longer
    // follows the wander, and then rises; the scan stops PATIENCE rungs
    // after its lowest. Both starts at a spacing share its normal equations'
    // sums over the trace (JointFit), and the short scans of the spacing
    // chosen are where its full fits go on from: a full fit's first rounds
    // are those very scans.
    std::vector<std::int64_t> ladder;
    for (std::int64_t rung = 0, intervals = FEWEST_INTERVALS; trace.count / intervals >= SHORTEST_SPACING;
         ++rung, intervals = (rung % 2 == 0 ? 2 : 3) * (FEWEST_INTERVALS << (rung / 2)) / 2) {
        ladder.push_back(intervals);
    }
    // The normal equations' sums of the two finest spacings serve the early
    // test and the scan, and those of the spacing chosen its full fits.
    const std::size_t firstFinest = ladder.size() >= 2 ? ladder.size() - 2 : 0;
    std::vector<JointFit> finest;
    finest.reserve(ladder.size() - firstFinest);
    for (std::size_t k = firstFinest; k < ladder.size(); ++k) {
        finest.emplace_back(trace, ladder[k]);
    }
    if (!finestCanFlatten(trace, staircase, finest, variance, baseline, scratch)) {
        return std::numeric_limits<double>::infinity();
    }
    Alternation scanned[2];
    Alternation kept[2];  // the scans of the spacing chosen
    std::optional<JointFit> coarser;
    std::optional<JointFit> keptCoarser;
    JointFit* keptJoint = nullptr;
    int sinceBest = 0;
    for (std::size_t k = ladder.size(); k-- > 0 && sinceBest < PATIENCE;) {
        sinceBest = sinceBest + 1;
        if (k < firstFinest) {
            coarser.emplace(trace, ladder[k]);
        }
        JointFit& joint = k < firstFinest ? *coarser : finest[k - firstFinest];
        for (int s = 0; s < 2; ++s) {
            scanned[s].open = false;
            const double cost = alternate(trace, joint, *starts[s], penalty, SCAN_ROUNDS, segment, baseline,
                                          scratch, nullptr, &scanned[s]);
            if (cost < best) {
                best = cost;
                chosen = ladder[k];
                from = s;
                sinceBest = 0;
            }
        }
        if (sinceBest == 0) {
            kept[0] = std::move(scanned[0]);
            kept[1] = std::move(scanned[1]);
            if (k < firstFinest) {
                keptCoarser = std::move(coarser);
                keptJoint = &*keptCoarser;
            } else {
                keptJoint = &joint;
            }
        }
    }
    if (chosen == 0) {
        return best;
    }
    // The short scan tells the spacing well, the start less so: both are
    // fitted in full at that spacing, the cheaper last.
    JointFit& joint = *keptJoint;
    const auto full = [&](int s) {
        const Alternation& scan = kept[s];
        if (scan.open && joint.fit(trace, scan.breakpoints, baseline)) {
            return proceed(trace, joint, scan.breakpoints, scan.rounds, penalty, BASELINE_ROUNDS, segment, baseline,
                           scratch, &variance, nullptr);
        }
        return alternate(trace, joint, *starts[s], penalty, BASELINE_ROUNDS, segment, baseline, scratch, &variance);
    };
    const int other = 1 - from;
    const double otherCost = full(other);
    const double cost = full(from);
    return otherCost < cost ? full(other) : cost;
}
