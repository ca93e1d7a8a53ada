// Two other ways to feed the lanes, for the benchmark to weigh against the
// engine's chunked interleaving: AVX2, four lanes by two vectors (eight
// traces per pass, as the engine's AVX2 kernel), unweighted form.
//   gather           each step builds its vectors from scalar loads of the
//                    eight traces and stores each lane's value by itself;
//                    the traces are mirror-padded beforehand, outside the
//                    timing (a lower bound: the reflection costs it nothing)
//   whole-interleave each group's whole padded signal is interleaved first
//                    (timed), then the chain runs over it with transposed
//                    stores, like the engine's but with no chunks
// Both give the engine's doubles; LayoutRun checks that once.
#ifndef BENCH_LANE_LAYOUTS_H
#define BENCH_LANE_LAYOUTS_H

#include "fixtures.h"

#include <cstdint>
#include <vector>

namespace bench {

enum class LaneLayout { gather, wholeInterleave };

// Whether this processor runs them (AVX2).
bool layoutsRun();
const char* layoutName(LaneLayout layout);

class LayoutRun {
public:
    // Prepares a run over `c` into `out` (c.signal.size() doubles); aborts
    // when its results differ from stepStatistic's.
    LayoutRun(const Collection& c, std::int32_t window, LaneLayout layout, double* out);
    void run();

private:
    const Collection& c_;
    std::int64_t window_;
    LaneLayout layout_;
    double* out_;
    std::vector<std::vector<double>> padded_;  // gather: each trace mirror-padded
    std::vector<double> rows_;                 // whole-interleave: one group's rows
};

}  // namespace bench

#endif  // BENCH_LANE_LAYOUTS_H
