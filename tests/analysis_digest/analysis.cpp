#include "analysis.h"

#include "breakpoint.h"

#include <cstdio>
#include <cstring>

namespace {

// A 64-bit linear congruential generator; its top 53 bits give a double in
// [0, 1) exactly, whatever the build.
class Generator {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_ = 0x5eed;
};

template <class T>
void mix(std::uint64_t& hash, const std::vector<T>& values)
{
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

    std::vector<std::int32_t> kept(slots, 0);
    copyList(result.extrema.data(), kept.data());
    thresholdList(result.statistic.data(), input.threshold, kept.data());
    const std::int32_t noBreakpoints[] = {LIST_END};
    mergeLists(noBreakpoints, kept.data(), input.tolerance, count, result.merged.data());

    refineBreakpoints(input.signal.data(), count, result.merged.data(), result.refined.data());
    return result;
}

std::string digest(const Analysis& analysis)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    mix(hash, analysis.statistic);
    mix(hash, analysis.extrema);
    mix(hash, analysis.merged);
    mix(hash, analysis.refined);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
