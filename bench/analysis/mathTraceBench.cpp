// What a math trace costs a sweep: muparser's scalar evaluation sample by
// sample, and the whole-sweep operators. CPU is the process's, every thread's,
// so that work spread over other cores (muparser's bulk path runs on OpenMP)
// would show as CPU above the wall-clock time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mathTraces.h"

namespace {

MathTraces::Sweep FullSweep(std::size_t samples) {
    MathTraces::Sweep sweep;
    for (std::size_t i = 0; i < samples; ++i) {
        const double x = static_cast<double>(i) * 1e-3;
        sweep[0].push_back(std::sin(x));
        sweep[1].push_back(std::cos(x));
        sweep[2].push_back(0.5 + x);
        sweep[3].push_back(i % 64 < 32 ? 3.3 : 0.0);
    }
    return sweep;
}

const char* const kExpressions[] = {
    "(ch1-ch2)*ch3/10",
    "ch1*ch2 + ch3*ch4",
    "lowpass(ch1 - ch2, 1k)",
    "diff(ch1) + integ(ch2) + avg(ch3, 9)",
};

void BM_MathTrace(benchmark::State& state) {
    const char* text = kExpressions[state.range(0)];
    const std::size_t samples = static_cast<std::size_t>(state.range(1));
    const MathTraces::Sweep sweep = FullSweep(samples);
    MathTraces maths;
    if (auto error = maths.SetExpression(0, text)) {
        std::fprintf(stderr, "%s: %s\n", text, error->Message().c_str());
        std::abort();
    }
    for (auto _ : state) {
        const auto& results = maths.Evaluate(sweep, 1e-6, {true, false, false, false});
        benchmark::DoNotOptimize(results[0].samples.data());
    }
    state.SetLabel(text);
    // Samples a second, inverted: the wall-clock time of a sample.
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(samples) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// A full sweep of 19 200 samples, and the 1 200 of a short one.
BENCHMARK(BM_MathTrace)
    ->ArgsProduct({{0, 1, 2, 3}, {19200, 1200}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
