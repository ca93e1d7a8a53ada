#include "outliers.h"

#include "exact_math.h"

#include <algorithm>
#include <cmath>

namespace {

double medianOfUpToThree(double* v, int n)
{
    std::sort(v, v + n);
    return n == 2 ? v[0] + (v[1] - v[0]) / 2.0 : v[n / 2];
}

}  // namespace

std::vector<std::int64_t> findLoneOutliers(const PreparedTrace& trace, double bound)
{
    std::vector<std::int64_t> outliers;
    // Positions of the samples of the fit, in order: all of them when no
    // sample is left out.
    std::vector<std::int64_t> listed;
    if (!trace.weights.empty()) {
        listed.reserve(static_cast<std::size_t>(trace.valid));
        for (std::int64_t j = 0; j < trace.count; ++j) {
            if (trace.weight(j) > 0.0) {
                listed.push_back(j);
            }
        }
    }
    const bool all = trace.weights.empty();
    auto order = [&](std::int64_t k) { return all ? k : listed[static_cast<std::size_t>(k)]; };
    const std::int64_t n = all ? trace.count : static_cast<std::int64_t>(listed.size());
    for (std::int64_t k = 1; k + 1 < n; ++k) {
        const double value = trace.z[order(k)];
        const double a = value - trace.z[order(k - 1)];
        const double b = value - trace.z[order(k + 1)];
        if (!(magnitude(a) > bound && magnitude(b) > bound) || (a > 0.0) != (b > 0.0)) {
            continue;
        }
        double left[3];
        double right[3];
        int nl = 0;
        int nr = 0;
        for (std::int64_t i = k - 1; i >= 0 && nl < 3; --i) {
            left[nl++] = trace.z[order(i)];
        }
        for (std::int64_t i = k + 1; i < n && nr < 3; ++i) {
            right[nr++] = trace.z[order(i)];
        }
        const double l = value - medianOfUpToThree(left, nl);
        const double r = value - medianOfUpToThree(right, nr);
        if (magnitude(l) > bound && magnitude(r) > bound && (l > 0.0) == (a > 0.0) &&
            (r > 0.0) == (a > 0.0)) {
            outliers.push_back(order(k));
        }
    }
    return outliers;
}
