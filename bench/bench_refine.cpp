// The library's refinement, which sweeps the three candidates of a breakpoint
// together, against fresh passes per candidate; both must give the same list.
#include "breakpoint.h"
#include "fixtures.h"
#include "registry.h"
#include "straightforward_refine.h"

#include <string>
#include <vector>

namespace bench {

namespace {

using Refine = void (*)(const double*, std::int32_t, const std::int32_t*, std::int32_t*);

void library(const double* signal, std::int32_t count, const std::int32_t* breakpoints, std::int32_t* refined)
{
    refineBreakpoints(signal, count, breakpoints, refined);
}

const std::vector<std::int32_t>& breakpoints(const Fixture& f, bool dense)
{
    return dense ? f.dense : f.breakpoints;
}

void refine(benchmark::State& state, std::int32_t count, bool dense, Refine run)
{
    const Fixture& f = fixture(count);
    const std::vector<std::int32_t>& list = breakpoints(f, dense);
    std::vector<std::int32_t> out(list.size());
    std::vector<std::int32_t> expected(list.size());
    library(f.signal.data(), count, list.data(), expected.data());
    straightforwardRefine(f.signal.data(), count, list.data(), out.data());
    if (out != expected) {
        state.SkipWithError("the two refinements disagree");
        return;
    }
    for (auto _ : state) {
        run(f.signal.data(), count, list.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, count, 8 * static_cast<std::int64_t>(count));
}

const bool registered = [] {
    for (const bool dense : {false, true}) {
        const std::string v = dense ? "dense" : "analysis";
        registerSizes("refineBreakpoints/" + v,
                      [dense](benchmark::State& s, std::int32_t n) { refine(s, n, dense, library); });
        // Not a floor but the straightforward method; the report reads it as
        // the speed-up to beat.
        registerSizes("straightforward:refineBreakpoints/" + v,
                      [dense](benchmark::State& s, std::int32_t n) { refine(s, n, dense, straightforwardRefine); });
    }
    return true;
}();

}  // namespace

}  // namespace bench
