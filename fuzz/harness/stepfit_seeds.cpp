// The seeds of stepfit: calls that reach every error its gateway can raise
// and its main paths (one trace and collections, also as cell arrays,
// weights, windows, each setting, NaN samples, outliers, drift, every output
// count). Traces are short, as the harness wants them.
#include "seed_format.h"

#include <cstdint>

namespace fuzz::seeds {

namespace {

// Noise in quarters from -0.75 to 0.75 (all palette values), from a fixed
// generator.
std::vector<double> noise(std::size_t count, std::uint32_t seed)
{
    // The result depends only on count and seed, so a trace is the same on each run. With seed 1
    // the first state is 1103527590, whose upper half is 16838; 16838 % 7 is 3, and 3 - 3 makes
    // the first sample 0.
    std::vector<double> out;
    for (std::size_t j = 0; j < count; ++j) {
        // Overflow is part of the generator: unsigned arithmetic wraps by definition, where a
        // signed type would be undefined.
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat in short cycles.
        // The remainder (0 to 6) becomes an int before 3 is subtracted; left unsigned, 0 - 3 would
        // wrap to a huge value.
        out.push_back(static_cast<double>(static_cast<int>((seed >> 16) % 7) - 3) / 4.0);
    }
    return out;
}

// Levels held for the given lengths, plus noise.
std::vector<double> staircase(const std::vector<std::pair<double, std::size_t>>& levels, std::uint32_t seed)
{
    std::vector<double> out;
    // Each level comes before its length: {0, 20}, {4, 20}, {1, 20} gives 60 samples with jumps at
    // indices 20 and 40.
    for (const auto& [level, length] : levels)
        out.insert(out.end(), length, level);
    // Drawn after the levels are in place, since out.size() is then the total length, and as one
    // run, so the noise does not restart at a new level.
    const std::vector<double> n = noise(out.size(), seed);
    for (std::size_t j = 0; j < out.size(); ++j)
        out[j] += n[j];
    return out;
}

// Holds the place of an input that is not given. It still counts as an input, which keeps a call
// at five; the nargin seeds change the number of entries instead.
Bytes none() { return doubles(empty(), {}); }
Bytes doubleRow(const std::vector<double>& v) { return doubles(row(v.size()), v); }

// The settings row with setting k (0-based) set to v and NaN before it.
Bytes setting(std::size_t k, double v)
{
    // The row ends at k, so later settings are left off rather than filled: setting(2, INF) is
    // {NaN, NaN, INF}.
    std::vector<double> s(k + 1, NaN);
    s[k] = v;
    return doubleRow(s);
}

}  // namespace

// Builds one 60-sample staircase and derives altered copies from it, so that an error seed differs
// from a valid call in little more than the fault it is named for. The length 60 is assumed in
// many places: the fixed indices below, thirds, fiveEach, the 6-by-10 matrix, the cut at 25 and
// the lengths rows. Change them together, or seeds will end in a different error.
std::vector<Seed> stepfitSeeds()
{
    const std::vector<double> steps = staircase({{0, 20}, {4, 20}, {1, 20}}, 1);
    const Bytes signal = doubleColumn(steps);
    // Gets a lone NaN in the first level and both infinities side by side in the second, so single
    // and neighbouring non-finite samples both occur.
    std::vector<double> gappy = steps;
    gappy[5] = NaN;
    gappy[33] = INF;
    gappy[34] = -INF;
    std::vector<double> outlier = staircase({{0, 30}, {3, 30}}, 2);
    // Index 12 is well inside the first level (0 to 29), whose other samples stay within 0.75 of
    // 0, and far from the real step at 30.
    outlier[12] = 20;
    std::vector<double> drift = noise(80, 3);
    // j / 4 is an integer division, so the ramp climbs by 0.25 every four samples: 0 for j = 0 to
    // 3, 0.25 for 4 to 7, and 4.75 for 76 to 79.
    for (std::size_t j = 0; j < drift.size(); ++j)
        drift[j] += static_cast<double>(j / 4) / 4.0;
    const std::vector<double> longer = staircase({{0, 90}, {2, 110}, {-1.5, 80}}, 4);
    std::vector<double> weights;
    // The first matching test wins: index 36 gets 0 because 36 % 11 is 3, although 4 and 3 divide
    // it, and index 12 gets 0.5 rather than 2. The zeros fall at 3, 14, 25, 36, 47 and 58.
    for (std::size_t j = 0; j < steps.size(); ++j)
        weights.push_back(j % 11 == 3 ? 0 : j % 4 == 0 ? 0.5 : j % 3 == 0 ? 2 : 1);
    // Twelve entries of 5, which add up to the 60 samples; braces instead of parentheses would
    // give the two entries 12 and 5.
    std::vector<double> fiveEach(12, 5);
    std::vector<double> badWeights = weights;
    badWeights[40] = -1;
    std::vector<double> nanWeights = weights;
    nanWeights[7] = NaN;
    std::vector<double> infWeights = weights;
    // The last index, so a check of the weights has to run to the very end to meet it.
    infWeights[59] = INF;
    std::vector<double> lateGap = steps;
    lateGap[50] = NaN;
    // Cuts at 20 and 40, just where steps changes level, so each trace of steps holds a single
    // level and its noise.
    const Bytes thirds = doubleRow({20, 20, 20});
    // One entry more than the seven that setting() is used for (k from 0 to 6).
    const Bytes eight = doubleRow({NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN});
    // The cut at 25 avoids the level changes, so both parts keep a step: at 20 in first, and at 40
    // - 25 = 15 in rest.
    const std::vector<double> first(steps.begin(), steps.begin() + 25), rest(steps.begin() + 25, steps.end());
    const Bytes cell = cellOf({doubleColumn(first), doubleRow(rest), unsetElement(), none()});
    // Places the element under test third, so a valid trace and an unset element come before it.
    const auto cellWith = [&](Bytes bad) { return cellOf({doubleColumn(first), unsetElement(), bad}, true); };
    // Keeps the infinities, now at 8 and 9, but not the NaN at 5. Paired with the finite first, it
    // leaves the second trace as the only one with gaps.
    const std::vector<double> gappyRest(gappy.begin() + 25, gappy.end());
    // The number given to call is the output count; the inputs are signal, lengths, weights,
    // windows and settings. Bad values are chosen to break one rule at a time: {30.5, 29.5} and
    // {61, -1} still add up to 60, so only the fraction or the sign is wrong, while {30, 29} is
    // whole and positive but one short. The lengths beside a cell, {25, 35, 0, 0}, match its four
    // elements. 2147483648 is one more than an int32 can hold.
    return {
        {"ok-one-trace", call(6, {signal, none(), none(), none(), none()})},
        {"ok-steps-only", call(1, {signal, none(), none(), none(), none()})},
        {"ok-no-output", call(0, {signal, none(), none(), none(), none()}, true)},
        {"ok-levels", call(2, {signal, none(), none(), none(), none()})},
        {"ok-four-outputs", call(4, {signal, none(), none(), none(), none()})},
        {"ok-five-outputs", call(5, {signal, none(), none(), none(), none()})},
        {"ok-row", call(6, {doubleRow(steps), none(), none(), none(), none()})},
        {"ok-matrix", call(3, {doubles(matrix(6, 10), steps), none(), none(), none(), none()})},
        {"ok-collection", call(6, {signal, doubleRow({25, 0, 35}), none(), none(), none()})},
        {"ok-many-traces", call(6, {signal, doubleColumn(fiveEach), none(), none(), setting(6, 2)})},
        {"ok-weighted", call(6, {signal, thirds, doubleColumn(weights), none(), none()})},
        {"ok-windows", call(6, {signal, none(), none(), doubleRow({2, 8, 100}), none()})},
        {"ok-windows-weighted", call(6, {signal, none(), doubleColumn(weights), doubleRow({3, 2}), none()})},
        {"ok-every-setting", call(6, {signal, none(), none(), none(), doubleRow({5, 0.5, 1, 10, 1, 0, 1})})},
        {"ok-defaults-as-zero", call(6, {signal, none(), none(), none(), doubleRow({0, 0, NaN, NaN, 0, 0, 0})})},
        {"ok-max-steps-inf", call(6, {signal, none(), none(), none(), setting(2, INF)})},
        {"ok-max-steps-zero", call(6, {signal, none(), none(), none(), setting(2, 0)})},
        {"ok-min-segment-long", call(6, {signal, none(), none(), none(), setting(3, 25)})},
        {"ok-outlier-ignored", call(6, {doubleColumn(outlier), none(), none(), none(), none()})},
        {"ok-outlier-segment", call(6, {doubleColumn(outlier), none(), none(), none(), setting(4, 1)})},
        {"ok-missing-omitted", call(6, {doubleColumn(gappy), none(), none(), none(), none()})},
        {"ok-drift", call(6, {doubleColumn(drift), none(), none(), none(), none()})},
        {"ok-longer-trace", call(6, {doubleColumn(longer), none(), none(), none(), none()})},
        {"ok-constant", call(6, {doubleColumn(std::vector<double>(30, 2.5)), none(), none(), none(), none()})},
        {"ok-one-sample", call(6, {doubleScalar(3.7), none(), none(), none(), none()})},
        {"ok-empty-signal", call(6, {none(), none(), none(), none(), none()})},
        {"ok-empty-traces", call(6, {doubles(noRows(3), {}), doubleRow({0, 0}), none(), none(), none()})},
        {"ok-cell", call(6, {cell, none(), none(), none(), setting(6, 2)})},
        {"ok-cell-steps-only", call(1, {cell, none(), none(), none(), none()})},
        {"ok-cell-column", call(2, {cellWith(doubleColumn(longer)), none(), none(), doubleRow({4, 16}), none()})},
        {"ok-cell-none", call(6, {cellOf({}), none(), none(), none(), none()})},
        {"nargin-none", call(0, {})},
        {"nargin-four", call(1, {signal, none(), none(), none()})},
        {"nargin-six", call(1, {signal, none(), none(), none(), none(), none()})},
        {"nargout-seven", call(7, {signal, none(), none(), none(), none()})},
        {"notDouble-signal-single", call(1, {zerosOf(Kind::Single, column(60)), none(), none(), none(), none()})},
        {"notDouble-lengths-int32", call(1, {signal, intScalar(60), none(), none(), none()})},
        {"notDouble-weights-logical", call(1, {signal, none(), zerosOf(Kind::Logical, column(60)), none(), none()})},
        {"notDouble-windows-complex", call(1, {signal, none(), none(), zerosOf(Kind::ComplexDouble, scalar()), none()})},
        {"notDouble-settings-sparse", call(1, {signal, none(), none(), none(), zerosOf(Kind::SparseDouble, row(3))})},
        {"notDouble-trace-single", call(2, {cellWith(zerosOf(Kind::Single, column(9))), none(), none(), none(), none()})},
        {"notDouble-trace-complex", call(2, {cellWith(zerosOf(Kind::ComplexDouble, row(9))), none(), none(), none(), none()})},
        {"notDouble-trace-cell", call(2, {cellWith(cellOf({doubleColumn(first)})), none(), none(), none(), none()})},
        {"notVector-trace", call(2, {cellWith(doubles(matrix(3, 2), {1, 2, 3, 4, 5, 6})), none(), none(), none(), none()})},
        {"notVector-trace-cube", call(2, {cellWith(zerosOf(Kind::Double, cube(2, 2, 2))), none(), none(), none(), none()})},
        {"tooLarge-trace", call(2, {cellWith(Bytes{fuzz::kindByte(Kind::Double)} + huge(0) + Bytes{0}), none(), none(), none(), none()})},
        {"lengths-with-cell", call(1, {cell, doubleRow({25, 35, 0, 0}), none(), none(), none()})},
        {"weights-with-cell", call(1, {cell, none(), doubleColumn(weights), none(), none()})},
        {"missingSample-cell-second-trace", call(6, {cellOf({doubleColumn(first), doubleRow(gappyRest)}), none(), none(), none(), setting(5, 1)}, true)},
        {"tooLarge-signal", call(1, {Bytes{fuzz::kindByte(Kind::Double)} + huge(3) + Bytes{0}, none(), none(), none(), none()})},
        {"lengths-fraction", call(1, {signal, doubleRow({30.5, 29.5}), none(), none(), none()})},
        {"lengths-negative", call(1, {signal, doubleRow({61, -1}), none(), none(), none()})},
        {"lengths-nan", call(1, {signal, doubleRow({NaN, 60}), none(), none(), none()})},
        {"lengths-short", call(1, {signal, doubleRow({30, 29}), none(), none(), none()})},
        {"lengths-beyond-int32", call(1, {signal, doubleRow({2147483648.0}), none(), none(), none()})},
        {"weights-size", call(1, {signal, none(), doubleColumn({1, 1, 1}), none(), none()})},
        {"weights-negative", call(1, {signal, none(), doubleColumn(badWeights), none(), none()})},
        {"weights-nan", call(1, {signal, none(), doubleColumn(nanWeights), none(), none()})},
        {"weights-infinite", call(1, {signal, none(), doubleColumn(infWeights), none(), none()})},
        {"windows-zero", call(1, {signal, none(), none(), doubleRow({4, 0}), none()})},
        {"windows-fraction", call(1, {signal, none(), none(), doubleScalar(3.7), none()})},
        {"windows-nan", call(1, {signal, none(), none(), doubleScalar(NaN), none()})},
        {"windows-beyond-int32", call(1, {signal, none(), none(), doubleScalar(2147483648.0), none()})},
        {"windows-one-weighted", call(1, {signal, none(), doubleColumn(weights), doubleRow({4, 1}), none()})},
        {"settings-eight", call(1, {signal, none(), none(), none(), eight})},
        {"penalty-negative", call(1, {signal, none(), none(), none(), setting(0, -1)})},
        {"penalty-infinite", call(1, {signal, none(), none(), none(), setting(0, INF)})},
        {"noise-negative", call(1, {signal, none(), none(), none(), setting(1, -0.5)})},
        {"noise-infinite", call(1, {signal, none(), none(), none(), setting(1, INF)})},
        {"maxSteps-fraction", call(1, {signal, none(), none(), none(), setting(2, 2.5)})},
        {"maxSteps-negative", call(1, {signal, none(), none(), none(), setting(2, -1)})},
        {"maxSteps-minus-inf", call(1, {signal, none(), none(), none(), setting(2, -INF)})},
        {"minSegment-zero", call(1, {signal, none(), none(), none(), setting(3, 0)})},
        {"minSegment-fraction", call(1, {signal, none(), none(), none(), setting(3, 1.5)})},
        {"outliers-two", call(1, {signal, none(), none(), none(), setting(4, 2)})},
        {"missing-half", call(1, {signal, none(), none(), none(), setting(5, 0.5)})},
        {"threads-negative", call(1, {signal, none(), none(), none(), setting(6, -1)})},
        {"threads-beyond-limit", call(1, {signal, none(), none(), none(), setting(6, 1025)})},
        {"threads-fraction", call(1, {signal, none(), none(), none(), setting(6, 0.5)})},
        {"missingSample-nan", call(2, {doubleColumn(gappy), none(), none(), none(), setting(5, 1)})},
        {"missingSample-second-trace", call(6, {doubleColumn(lateGap), thirds, none(), none(), setting(5, 1)}, true)},
        {"missingSample-no-output", call(0, {doubleColumn(gappy), none(), doubleColumn(weights), none(), setting(5, 1)})},
    };
}

}  // namespace fuzz::seeds
