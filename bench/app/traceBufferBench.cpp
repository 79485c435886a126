// How fast the acquisition thread can move samples through a trace list: one
// append to the new list and one trim of the old list per sample, and the
// rotation at each sweep's start.
#include <benchmark/benchmark.h>

#include "VantorGraph.h"

static void BM_AppendPopPairs(benchmark::State& state) {
    plotDataList fresh;
    plotDataList old;
    for (int i = 0; i < 2400; ++i)
        old.emplace_back(i / 2399.0, 0.0);
    double x = 0.0;
    for (auto _ : state) {
        fresh.emplace_back(x, 1.0);
        old.pop_front();
        x += 1e-6;
        if (old.empty())
            RotateTraceLists(old, fresh, 2400, 50);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = append+pop_front pairs");
}
BENCHMARK(BM_AppendPopPairs);

BENCHMARK_MAIN();
