/*
 * Builds fixed pseudo-random inputs, runs the analysis on them and reduces the results to short
 * hexadecimal digests, so that two runs can be compared by one string. There are two such paths:
 * one signal goes through the library's list functions in sequence, and a batch of traces goes
 * through the engine, whose reports are flattened into six tables. Both digests hash the stored
 * bytes, so a change in the last bit of one double counts as a difference. The inputs depend on
 * the order of the random draws: an added or moved draw changes the values after it.
 */
#include "analysis.h"

#include "breakpoint.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A 64-bit linear congruential generator; its top 53 bits give a double in
// [0, 1) exactly, whatever the build.
class Generator {
public:
    double next()
    {
        // The unsigned product wraps modulo 2^64, which is the generator's modulus. The shift by
        // 11 leaves a value below 2^53, which a double holds exactly.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

private:
    // Every generator starts from this same state, so each input builder repeats its sequence on
    // every call.
    std::uint64_t state_ = 0x5eed;
};

template <class T>
void mix(std::uint64_t& hash, const std::vector<T>& values)
{
    // Hashes the object representation: 0.0 and -0.0 differ, and so do NaNs with different bits. T
    // must have no padding bytes.
    const auto* byte = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t i = 0; i < values.size() * sizeof(T); ++i) {
        hash ^= byte[i];
        hash *= 0x100000001b3ULL;
    }
}

}  // namespace

AnalysisInput analysisInput(bool weighted)
{
    const double levels[] = {0.0, 2.5, -1.0, 4.0, 3.2, -2.0, 1.0};
    const int segment = 500;
    AnalysisInput input{{}, {}, 24, 2.5, 3};
    Generator generator;
    for (const double level : levels) {
        for (int k = 0; k < segment; ++k)
            input.signal.push_back(level + (generator.next() - 0.5) * 1.6);
    }
    // Drawn after the whole signal, so the weighted and unweighted inputs share the same 3500
    // samples.
    if (weighted) {
        for (std::size_t k = 0; k < input.signal.size(); ++k)
            input.weights.push_back(0.5 + generator.next());
    }
    return input;
}

Analysis analyseWithLibrary(const AnalysisInput& input)
{
    const auto count = static_cast<std::int32_t>(input.signal.size());
    const std::size_t slots = input.signal.size();
    Analysis result{std::vector<double>(slots, 0.0), std::vector<std::int32_t>(slots, 0),
                    std::vector<std::int32_t>(slots, 0), std::vector<std::int32_t>(slots, 0)};

    stepStatistic(input.signal.data(), input.weights.empty() ? nullptr : input.weights.data(),
                  count, input.window, result.statistic.data());
    findExtrema(result.statistic.data(), count, result.extrema.data());

    // thresholdList edits its list in place; working on a copy keeps result.extrema as found for
    // the digest.
    std::vector<std::int32_t> kept(slots, 0);
    copyList(result.extrema.data(), kept.data());
    thresholdList(result.statistic.data(), input.threshold, kept.data());
    // A lone terminator is an empty list, so the merge has only the kept extrema to work with.
    const std::int32_t noBreakpoints[] = {LIST_END};
    mergeLists(noBreakpoints, kept.data(), input.tolerance, count, result.merged.data());

    refineBreakpoints(input.signal.data(), count, result.merged.data(), result.refined.data());
    return result;
}

StepfitInput stepfitInput(bool weighted)
{
    // Lengths about the engine's bounds: 0, 1, 2, 256 (every position a
    // candidate) and 257, 512; 20 traces make several groups of lanes.
    const int lengths[] = {420, 0, 65, 300, 1, 512, 37, 250, 600, 90,
                           2, 333, 128, 256, 257, 45, 480, 10, 200, 150};
    StepfitInput input;
    Generator generator;
    for (const int n : lengths) {
        double level = 0.0;
        int next = 0;
        for (int j = 0; j < n; ++j) {
            // True at j = 0, so each non-empty trace draws its first level here. Each later level
            // moves by -4 to below 4 and lasts 30 to 119 samples.
            if (j == next) {
                level = level + (generator.next() - 0.5) * 8.0;
                next = j + 30 + static_cast<int>(generator.next() * 90.0);
            }
            input.signal.push_back(level + (generator.next() - 0.5) * 1.6);
        }
        input.lengths.push_back(n);
    }
    // A slow wander (parabolic arcs of alternating sign, period 2000) of
    // about 2 sigma under three steps, for the smooth-baseline fit.
    for (int j = 0; j < 4000; ++j) {
        const double u = static_cast<double>(j % 1000) / 1000.0;
        const double arc = ((j / 1000) % 2 == 0 ? 4.0 : -4.0) * u * (1.0 - u);
        const double level = j < 1300 ? 0.0 : j < 2100 ? 3.0 : j < 3400 ? 1.0 : 5.0;
        input.signal.push_back(level + arc + (generator.next() - 0.5) * 1.6);
    }
    input.lengths.push_back(4000);
    // Both indices count through the joined signal: the third trace covers 420 to 484 and the
    // sixth 786 to 1297. Changing the lengths above moves these marks to other traces.
    input.signal[430] = std::nan("");   // in the third trace
    input.signal[1000] = input.signal[1000] + 25.0;  // a lone outlier in the sixth
    if (weighted) {
        // A zero weight takes no draw, so the choice of zero positions also shifts the weights
        // that follow.
        for (std::size_t j = 0; j < input.signal.size(); ++j)
            input.weights.push_back(j % 97 == 5 ? 0.0 : 0.5 + generator.next());
        input.windows = {4, 16, 64};
        input.engineWindows = {4, 16, 64};
        // minSegment 3, lone outliers as segments.
        input.settings = {std::nan(""), std::nan(""), std::nan(""), 3, 1};
        input.engineSettings.minSegment = 3;
        input.engineSettings.outliers = OUTLIERS_SEGMENT;
    }
    // Points into engineWindows' own storage, so it is set after the list is filled; changing the
    // list later can leave it dangling.
    input.engineSettings.windows = input.engineWindows.empty() ? nullptr : input.engineWindows.data();
    input.engineSettings.windowCount = static_cast<std::int32_t>(input.engineWindows.size());
    return input;
}

StepfitTables stepfitWithEngine(const StepfitInput& input)
{
    // Sized once for all traces, because each trace receives a pointer into it; a resize would
    // invalidate those pointers.
    std::vector<double> levels(input.signal.size(), 0.0);
    std::vector<TraceInput> traces;
    std::size_t offset = 0;
    for (const double length : input.lengths) {
        const auto n = static_cast<std::size_t>(length);
        traces.push_back({input.signal.data() + offset,
                          input.weights.empty() ? nullptr : input.weights.data() + offset,
                          static_cast<std::int32_t>(n), levels.data() + offset});
        offset += n;
    }
    std::vector<TraceReport> reports;
    std::size_t failed = 0;
    if (analyseTraces(traces.data(), traces.size(), input.engineSettings, 1, reports, failed) != ENGINE_OK)
        return {};

    // Row by row first, then column-major as the host holds a matrix.
    std::vector<double> rows[6];
    // Each width must equal the number of values inserted per row below, since the row counts are
    // found by division.
    const std::size_t widths[6] = {5, 1, 5, 6, 2, 2};
    rows[1] = levels;
    // Trace numbers, positions and sample indices become 1-based here: position 9 of the first
    // report is written as 1, 10.
    for (std::size_t t = 0; t < reports.size(); ++t) {
        const TraceReport& r = reports[t];
        const double number = static_cast<double>(t + 1);
        for (const Step& x : r.steps)
            rows[0].insert(rows[0].end(), {number, x.position + 1.0, x.size, x.significance,
                                           static_cast<double>(x.window)});
        rows[2].insert(rows[2].end(), {r.noise, r.correlation, r.penalty, static_cast<double>(r.steps.size()),
                                       static_cast<double>(r.outliers.size())});
        for (const Segment& x : r.segments)
            rows[3].insert(rows[3].end(), {number, x.first + 1.0, x.last + 1.0, static_cast<double>(x.samples),
                                           x.level, x.error});
        for (const std::int32_t x : r.outliers)
            rows[4].insert(rows[4].end(), {number, x + 1.0});
        for (const std::int32_t x : r.windows)
            rows[5].insert(rows[5].end(), {number, static_cast<double>(x)});
    }
    StepfitTables tables;
    for (int k = 0; k < 6; ++k) {
        tables.columns[k] = widths[k];
        tables.rows[k] = rows[k].size() / widths[k];
        tables.tables[k].resize(rows[k].size());
        // Transposes: with 2 rows of 5 columns, row 1, column 3 is read from 1 * 5 + 3 = 8 and
        // written to 3 * 2 + 1 = 7.
        for (std::size_t r = 0; r < tables.rows[k]; ++r)
            for (std::size_t c = 0; c < widths[k]; ++c)
                tables.tables[k][c * tables.rows[k] + r] = rows[k][r * widths[k] + c];
    }
    return tables;
}

std::string digest(const StepfitTables& tables)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int k = 0; k < 6; ++k) {
        // The shape goes in before the values, so a 2-by-3 and a 3-by-2 table with the same data
        // feed different bytes.
        mix(hash, std::vector<std::uint64_t>{tables.rows[k], tables.columns[k]});
        mix(hash, tables.tables[k]);
    }
    // Sixteen digits, zero-padded, and the closing null character.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string digest(const Analysis& analysis)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // The vectors are hashed in full, including the slots after each list's terminator, which is
    // why analyseWithLibrary zero-fills them first.
    mix(hash, analysis.statistic);
    mix(hash, analysis.extrema);
    mix(hash, analysis.merged);
    mix(hash, analysis.refined);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
