// Every result of the engine on a table of seeded traces, written out bit
// for bit: built against two versions of the engine, the outputs compare
// with cmp, so a change meant to keep the results can be shown to keep
// them (steps, levels, every field of the report, status).
//
//   engine_digest FIRST_SEED LAST_SEED > out.txt
//   engine_digest --file SIGNAL MAXSTEPS MINSEGMENT > out.txt
//       the same for one trace, a file of native doubles (MAXSTEPS -1: no
//       bound), as findsteps_native reads it
//
// Each seed picks a kind of trace (white, dense steps, drift, wander,
// outliers, NaN, weights with zeros, quantised, correlated), a length (up to
// a few 10^5; every 7th seed long, 10^6) and settings (default, MaxSteps,
// MinSegment, a given penalty or noise, outliers kept as segments).
#include "step_engine.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// xorshift64*: the same numbers on every build.
struct Random {
    std::uint64_t state;
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // A sum of 12 uniforms less 6: close enough to normal for test traces.
    double normal()
    {
        double s = 0.0;
        for (int k = 0; k < 12; ++k) {
            s += uniform();
        }
        return s - 6.0;
    }
};

std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Case {
    std::vector<double> signal;
    std::vector<double> weights;
    StepSettings settings;
};

Case makeCase(std::uint64_t seed)
{
    Random r(seed);
    Case c;
    const int kind = static_cast<int>(seed % 10);
    std::int64_t count = 200 + static_cast<std::int64_t>(r.next() % 200000);
    if (seed % 7 == 3) {
        count = 1000000;
    }
    if (seed % 11 == 5) {
        count = 4 + static_cast<std::int64_t>(r.next() % 400);
    }
    const double dwell = kind == 1 ? 5.0 + 30.0 * r.uniform() : 50.0 + 1000.0 * r.uniform();
    const double size = 1.0 + 5.0 * r.uniform();
    const double scale = std::ldexp(1.0, static_cast<int>(r.next() % 40) - 20);
    c.signal.resize(static_cast<std::size_t>(count));
    double level = 0.0;
    double left = dwell * (0.5 + r.uniform());
    double previous = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        if ((left -= 1.0) <= 0.0) {
            level += (r.next() & 1 ? size : -size) * (0.5 + r.uniform());
            left = dwell * (0.5 + r.uniform());
        }
        double noise = r.normal();
        if (kind == 8) {
            noise = 0.6 * previous + noise;  // correlated
            previous = noise;
        }
        double x = level + noise;
        if (kind == 2) {
            x += 3e-4 * static_cast<double>(j);  // drift
        }
        if (kind == 3) {
            x += 4.0 * std::sin(static_cast<double>(j) * 6.0 / static_cast<double>(count));  // wander
        }
        if (kind == 4 && r.next() % 500 == 0) {
            x += (r.next() & 1 ? 1.0 : -1.0) * (8.0 + 20.0 * r.uniform());  // lone outliers
        }
        if (kind == 7) {
            x = std::round(x * 2.0) / 2.0;  // quantised: many equal neighbours
        }
        c.signal[static_cast<std::size_t>(j)] = x * scale;
    }
    if (kind == 5) {
        for (std::int64_t j = 0; j < count; ++j) {
            if (r.next() % 300 == 0) {
                c.signal[static_cast<std::size_t>(j)] = r.next() & 1 ? NAN : INFINITY;
            }
        }
    }
    if (kind == 6) {
        c.weights.resize(static_cast<std::size_t>(count));
        for (double& w : c.weights) {
            w = r.next() % 50 == 0 ? 0.0 : 0.25 + 2.0 * r.uniform();
        }
    }
    const int mode = static_cast<int>((seed / 10) % 6);
    if (mode == 1) {
        c.settings.maxSteps = static_cast<std::int64_t>(r.next() % 200);
    } else if (mode == 2) {
        c.settings.minSegment = 1 + static_cast<std::int32_t>(r.next() % 60);
    } else if (mode == 3) {
        c.settings.penalty = 5.0 + 40.0 * r.uniform();
    } else if (mode == 4) {
        c.settings.noise = scale * (0.7 + 0.6 * r.uniform());
    } else if (mode == 5) {
        c.settings.outliers = OUTLIERS_SEGMENT;
    }
    return c;
}

void digest(const Case& c, const char* name)
{
    const auto count = static_cast<std::int32_t>(c.signal.size());
    std::vector<double> levels(c.signal.size());
    TraceReport report;
    const EngineStatus status = analyseTrace(c.signal.data(), c.weights.empty() ? nullptr : c.weights.data(), count,
                                             c.settings, levels.data(), report);
    std::printf("%s count %d status %d\n", name, count, static_cast<int>(status));
    std::printf("noise %016" PRIx64 " correlation %016" PRIx64 " penalty %016" PRIx64 "\n", bits(report.noise),
                bits(report.correlation), bits(report.penalty));
    std::printf("windows");
    for (const std::int32_t w : report.windows) {
        std::printf(" %d", w);
    }
    std::printf("\noutliers");
    for (const std::int32_t o : report.outliers) {
        std::printf(" %d", o);
    }
    std::printf("\nsteps %zu\n", report.steps.size());
    for (const Step& s : report.steps) {
        std::printf("%d %016" PRIx64 " %016" PRIx64 " %d\n", s.position, bits(s.size), bits(s.significance),
                    s.window);
    }
    std::printf("segments %zu\n", report.segments.size());
    for (const Segment& s : report.segments) {
        std::printf("%d %d %d %016" PRIx64 " %016" PRIx64 "\n", s.first, s.last, s.samples, bits(s.level),
                    bits(s.error));
    }
    // The levels as one running digest (FNV-1a over their bits).
    std::uint64_t h = 1469598103934665603ULL;
    for (const double x : levels) {
        h = (h ^ bits(x)) * 1099511628211ULL;
    }
    std::printf("levels %016" PRIx64 "\n", h);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--file") == 0) {
        Case c;
        if (FILE* in = std::fopen(argv[2], "rb")) {
            double buffer[4096];
            std::size_t got = 0;
            while ((got = std::fread(buffer, sizeof(double), 4096, in)) > 0) {
                c.signal.insert(c.signal.end(), buffer, buffer + got);
            }
            std::fclose(in);
        }
        if (c.signal.empty()) {
            std::fprintf(stderr, "engine_digest: no samples in %s\n", argv[2]);
            return 2;
        }
        c.settings.maxSteps = std::atoll(argv[3]);
        c.settings.minSegment = std::atoi(argv[4]);
        digest(c, argv[2]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine_digest FIRST_SEED LAST_SEED | engine_digest --file SIGNAL MAXSTEPS MINSEGMENT\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t last = std::strtoull(argv[2], nullptr, 10);
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        char name[32];
        std::snprintf(name, sizeof name, "seed %" PRIu64, seed);
        digest(makeCase(seed), name);
    }
    return 0;
}
