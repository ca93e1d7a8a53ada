// settleCandidates against the plain way (every candidate moved to a sample
// of the fit, then one sort by position, strength and window, the first of
// each position kept): the same candidates, bit for bit, whichever of its
// sorts runs (already in order, a sorted run with a few added at the end,
// few, many in any order: within a cache over one to three digits, or
// beyond one first split into buckets by the highest bits, evenly spread or
// nearly all in one bucket).
#include "candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<Candidate> settledPlainly(const PreparedTrace& trace, const std::vector<Candidate>& given)
{
    std::int64_t firstValid = 0;
    while (firstValid < trace.count && !(trace.weight(firstValid) > 0.0))
        ++firstValid;
    std::vector<Candidate> kept;
    for (Candidate c : given) {
        while (c.position < trace.count && !(trace.weight(c.position) > 0.0))
            ++c.position;
        if (c.position > firstValid && c.position < trace.count)
            kept.push_back(c);
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.position != b.position)
            return a.position < b.position;
        if (a.strength != b.strength)
            return a.strength > b.strength;
        return a.window < b.window;
    });
    std::vector<Candidate> settled;
    for (const Candidate& c : kept)
        if (settled.empty() || settled.back().position != c.position)
            settled.push_back(c);
    return settled;
}

PreparedTrace unweighted(std::int64_t count)
{
    PreparedTrace trace;
    trace.count = count;
    return trace;
}

enum class Order { sorted, sortedPlusFew, windowByWindow, shuffled, clustered };

struct Case {
    const char* name;
    std::int64_t count;
    std::size_t candidates;
    bool zeroWeights;  // every 7th sample and the first 50 out of the fit
    Order order;
};

// Candidates as the scans give them: per window in ascending position but
// for the replacements of a stronger one within the window (a little out of
// order), positions often shared between windows, strengths often equal.
std::vector<Candidate> makeCandidates(const Case& c, std::mt19937_64& random)
{
    std::uniform_int_distribution<std::int64_t> position(0, c.count - 1);
    std::uniform_int_distribution<int> level(0, 5);
    std::vector<Candidate> out;
    const std::int32_t windows[] = {2, 4, 8, 16};
    for (std::size_t k = 0; k < c.candidates; ++k) {
        // Few distinct strengths and a shared pool of positions: ties that
        // only the window breaks.
        const std::int64_t p = k % 3 == 0 && !out.empty() ? out[k / 2].position : position(random);
        out.push_back(Candidate{p, windows[k % 4], 3.0 + level(random) * 0.5});
    }
    if (c.order == Order::sorted || c.order == Order::sortedPlusFew) {
        out = settledPlainly(unweighted(c.count), out);  // in order, one per position
        if (c.order == Order::sortedPlusFew) {
            for (int k = 0; k < 20; ++k)
                out.push_back(Candidate{position(random), 1, 0.0});
            out.push_back(out[out.size() / 2]);  // one that is there already
        }
    } else if (c.order == Order::windowByWindow) {
        std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
            return a.window != b.window ? a.window < b.window : a.position < b.position;
        });
        for (std::size_t k = 0; k + 1 < out.size(); k += 5)
            std::swap(out[k], out[k + 1]);
    } else {
        if (c.order == Order::clustered) {
            // All but a few within the first 1/64 of the trace.
            for (std::size_t k = 0; k < out.size(); ++k)
                if (k % 50 != 0)
                    out[k].position = out[k].position / 64;
        }
        std::shuffle(out.begin(), out.end(), random);
    }
    return out;
}

TEST(SettleCandidates, GivesThePlainSortsCandidatesWhicheverSortRuns)
{
    const Case cases[] = {
        {"few, shuffled", 1000, 200, false, Order::shuffled},
        {"few, zero weights", 1000, 200, true, Order::shuffled},
        {"in order", 100000, 20000, false, Order::sorted},
        {"in order, zero weights", 100000, 20000, true, Order::sorted},
        {"in order plus placements", 100000, 20000, false, Order::sortedPlusFew},
        {"window by window, one radix pass", 2000, 6000, false, Order::windowByWindow},
        {"window by window, two digits", 1000000, 60000, true, Order::windowByWindow},
        {"shuffled, two digits", 300000, 50000, true, Order::shuffled},
        {"shuffled, three digits", 5000000, 40000, false, Order::shuffled},
        // Beyond the last-level cache (16 MiB of candidates): split first.
        {"window by window, split by the highest bits", 10000000, 800000, true, Order::windowByWindow},
        {"nearly all in one bucket of the split", 5000000, 800000, false, Order::clustered},
        {"four positions, split", 4, 800000, false, Order::shuffled},
    };
    std::mt19937_64 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedTrace trace = unweighted(c.count);
        if (c.zeroWeights) {
            trace.weights.assign(static_cast<std::size_t>(c.count), 1.0);
            for (std::int64_t j = 0; j < c.count; ++j)
                if (j < 50 || j % 7 == 0)
                    trace.weights[static_cast<std::size_t>(j)] = 0.0;
        }
        const std::vector<Candidate> given = makeCandidates(c, random);
        const std::vector<Candidate> expected = settledPlainly(trace, given);
        std::vector<Candidate> settled = given;
        settleCandidates(trace, settled);
        ASSERT_EQ(settled.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(settled[k].position, expected[k].position) << "candidate " << k;
            ASSERT_EQ(settled[k].window, expected[k].window) << "candidate " << k;
            ASSERT_EQ(settled[k].strength, expected[k].strength) << "candidate " << k;
        }
    }
}

}  // namespace
