// Floor kernels: the least work each library routine can do with the very
// same arithmetic, or with the very same memory traffic. The library's
// figures are read as ratios to these.
#ifndef BENCH_FLOORS_H
#define BENCH_FLOORS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// `values` extended by `pad` mirrored samples at each end, so that position
// j of the signal, -pad <= j < count + pad, is element pad + j.
std::vector<double> mirrorPadded(const std::vector<double>& values, std::int64_t pad);

// The unweighted statistic's serial chain alone: three dependent additions
// per sample, on a padded signal (no reflection, no store, no division).
// Returns the final running difference.
double unweightedChain(const double* padded, std::int64_t count, std::int64_t window);

// The weighted statistic's loop without reflection: the first window's sums,
// then four running sums, two divisions and a store per sample.
void weightedLoop(const double* paddedSignal, const double* paddedWeights, std::int64_t count,
                  std::int64_t window, double* statistic);

// Reads `readBytes` and writes `writeBytes` at full streaming speed: copies
// the common part, then reduces or fills the rest. Returns a checksum.
std::uint64_t streamBytes(const std::byte* source, std::int64_t readBytes, std::byte* destination,
                          std::int64_t writeBytes);

}  // namespace bench

#endif  // BENCH_FLOORS_H
