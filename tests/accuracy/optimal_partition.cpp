// optimal_partition: the exact optimal penalised segmentation of a signal
// under the L2 cost, the accuracy suite's yardstick (test-only plug-in).
//
//   [breakpoints, cost] = optimal_partition(signal, penalty)
//
// Model: a piecewise-constant signal plus noise. The cost of a segmentation
// is the sum over its segments of the squared deviations from the segment
// mean, plus `penalty` per step. Optimal partitioning (Jackson et al. 2005)
// finds the exact minimum by dynamic programming over all N positions:
//
//   F(0) = -penalty,
//   F(t) = min over tau < t of  F(tau) + penalty + C(tau+1..t),
//   C(a..b) = sum x^2 - (sum x)^2 / (b - a + 1)   (from prefix sums),
//
// which takes O(N^2). Pruning keeps it exact and makes it fast. PELT's
// inequality pruning (Killick, Fearnhead and Eckley 2012) never prunes on a
// trace without steps, where every split lowers the cost, so this routine
// prunes functionally (FPOP, Maidstone, Hocking, Rigaill and Fearnhead 2017):
// candidate tau's cost as a function of the last segment's level mu,
//
//   q_tau(mu) = F(tau) + penalty + sum_{i=tau+1..t} (x_i - mu)^2,
//
// is a parabola that every new sample raises for all candidates alike. A
// candidate stays only while some mu in [min x, max x] (where every segment
// mean lies) has it below all others; at each t the new candidate t, flat
// at F(t) + penalty, takes the levels where every other parabola lies above
// that. A pruned candidate is beaten at every level for ever, so it can never
// give the minimum. On white noise only a few dozen candidates stay alive,
// with or without steps: the work is close to linear in N.
//
// Rounding: the levels each candidate owns are kept as intervals that hold
// the exact ones (widened for the candidate's own survival, narrowed where
// they decide the new one's), so rounding only ever keeps a candidate longer.
// F(t) is the minimum of the same expression as the plain recursion over the
// surviving candidates, the first one on ties: both give the same doubles
// and breakpoints unless two segmentations tie within rounding.
#include "mex.h"

#include "gateway_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

const char* const MODULE = "optimal_partition";

enum { IN_SIGNAL, IN_PENALTY, IN_END };
enum { OUT_BREAKPOINTS, OUT_COST, OUT_END };

struct Interval {
    double low;
    double high;
};

struct Candidate {
    std::int32_t tau;                // the last segment starts at sample tau + 1
    std::vector<Interval> levels;    // ascending, disjoint: where it may be the best
};

constexpr double EPS = std::numeric_limits<double>::epsilon();

class Partition {
public:
    Partition(const double* x, std::int32_t count, double penalty)
        : count_(count), penalty_(penalty), sum_(count + 1), squares_(count + 1),
          best_(count + 1), last_(count + 1)
    {
        sum_[0] = 0;
        squares_[0] = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            sum_[i + 1] = sum_[i] + x[i];
            squares_[i + 1] = squares_[i] + x[i] * x[i];
        }
        low_ = *std::min_element(x, x + count);
        high_ = *std::max_element(x, x + count);
    }

    void run()
    {
        best_[0] = -penalty_;
        alive_.push_back({0, {{low_, high_}}});
        for (std::int32_t t = 1; t <= count_; ++t) {
            chooseBest(t);
            if (t < count_)
                prune(t);
        }
    }

    double cost() const { return best_[count_]; }

    // 1-based first samples of the segments after the first, ascending.
    std::vector<double> breakpoints() const
    {
        std::vector<double> starts;
        for (std::int32_t t = last_[count_]; t > 0; t = last_[t])
            starts.push_back(t + 1.0);
        std::reverse(starts.begin(), starts.end());
        return starts;
    }

private:
    // F(tau) + penalty + C(tau+1..t): the same expression, in the same order,
    // as the plain recursion.
    double value(std::int32_t tau, std::int32_t t) const
    {
        const double s = sum_[t] - sum_[tau];
        return (best_[tau] + penalty_) + ((squares_[t] - squares_[tau]) - s * s / (t - tau));
    }

    void chooseBest(std::int32_t t)
    {
        double lowest = std::numeric_limits<double>::infinity();
        std::int32_t at = 0;
        for (const Candidate& c : alive_) {   // ascending tau: the first wins ties
            const double v = value(c.tau, t);
            if (v < lowest) {
                lowest = v;
                at = c.tau;
            }
        }
        best_[t] = lowest;
        last_[t] = at;
    }

    // Shrinks every candidate to the levels where its parabola stays at or
    // below the new candidate's flat F(t) + penalty, drops those left with
    // none, and adds candidate t where every parabola lies above it.
    void prune(std::int32_t t)
    {
        const double flat = best_[t] + penalty_;
        covered_.clear();
        std::size_t kept = 0;
        for (Candidate& c : alive_) {
            const double n = t - c.tau;
            const double mean = (sum_[t] - sum_[c.tau]) / n;
            const double span = flat - value(c.tau, t);   // flat minus the parabola's minimum
            // A bound on the rounding of `span`: every term it is made of is
            // at most the prefix sum of squares, F(t) or F(tau) in size.
            const double slack =
                64 * EPS * (std::fabs(flat) + std::fabs(best_[c.tau]) + squares_[t] + penalty_);
            if (span + slack >= 0) {
                const double wide = std::sqrt((span + slack) / n);
                const double margin = 16 * EPS * (std::fabs(mean) + wide);
                keepWithin(c.levels, mean - wide - margin, mean + wide + margin);
                if (span - slack > 0) {
                    const double narrow = std::sqrt((span - slack) / n) - margin;
                    if (narrow > 0)
                        covered_.push_back({mean - narrow, mean + narrow});
                }
            } else {
                c.levels.clear();
            }
            if (!c.levels.empty()) {
                if (&alive_[kept] != &c)
                    alive_[kept] = std::move(c);
                ++kept;
            }
        }
        alive_.resize(kept);

        std::vector<Interval> uncovered = uncoveredLevels();
        if (!uncovered.empty())
            alive_.push_back({t, std::move(uncovered)});
    }

    static void keepWithin(std::vector<Interval>& levels, double low, double high)
    {
        std::size_t kept = 0;
        for (const Interval& piece : levels) {
            const Interval cut{std::max(piece.low, low), std::min(piece.high, high)};
            if (cut.low <= cut.high)
                levels[kept++] = cut;
        }
        levels.resize(kept);
    }

    // [low, high] less the union of the covered intervals, as closed
    // intervals (their ends belong to the covered ones too: a harmless excess).
    std::vector<Interval> uncoveredLevels()
    {
        std::sort(covered_.begin(), covered_.end(),
                  [](const Interval& a, const Interval& b) { return a.low < b.low; });
        std::vector<Interval> free;
        double from = low_;
        for (const Interval& piece : covered_) {
            if (piece.low > from)
                free.push_back({from, std::min(piece.low, high_)});
            from = std::max(from, piece.high);
            if (from > high_)
                return free;
        }
        free.push_back({from, high_});
        return free;
    }

    std::int32_t count_;
    double penalty_;
    double low_ = 0;
    double high_ = 0;
    std::vector<double> sum_;
    std::vector<double> squares_;
    std::vector<double> best_;          // F(t)
    std::vector<std::int32_t> last_;    // the tau that gives F(t)
    std::vector<Candidate> alive_;      // ascending tau
    std::vector<Interval> covered_;
};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != IN_END)
        raiseError(MODULE, "nargin", "2 inputs required.");
    if (nlhs > OUT_END)
        raiseError(MODULE, "nargout", "Too many output arguments");

    const Argument signalInput{MODULE, prhs[IN_SIGNAL], "signal", IN_SIGNAL + 1};
    const std::int32_t count = sampleCount(signalInput);
    const double* signal = mxGetPr(prhs[IN_SIGNAL]);
    for (std::int32_t i = 0; i < count; ++i)
        if (!std::isfinite(signal[i]))
            raiseError(MODULE, "notFinite", "signal (input 1) must hold finite values only.");
    const Argument penaltyInput{MODULE, prhs[IN_PENALTY], "penalty", IN_PENALTY + 1};
    const double penalty = readDoubleScalar(penaltyInput);
    if (!(std::isfinite(penalty) && penalty >= 0))
        raiseError(MODULE, "penalty", "penalty (input 2) must be finite and at least 0.");

    std::vector<double> starts;
    double cost = 0;
    bool outOfMemory = false;
    try {
        if (count > 0) {
            Partition partition(signal, count, penalty);
            partition.run();
            starts = partition.breakpoints();
            cost = partition.cost();
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true;   // raised below, once the vectors are gone
    }
    if (outOfMemory)
        raiseError(MODULE, "outOfMemory", "not enough memory for %d samples.", count);
    plhs[OUT_BREAKPOINTS] = mxCreateDoubleMatrix(starts.size(), 1, mxREAL);
    std::copy(starts.begin(), starts.end(), mxGetPr(plhs[OUT_BREAKPOINTS]));
    if (nlhs > OUT_COST) {
        plhs[OUT_COST] = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxGetPr(plhs[OUT_COST])[0] = cost;
    }
}
