// Read rates of the simulated instrument, driven the way the application's acquisition thread
// drives it: a full sweep of four inputs, sample index by sample index, inputs 1..4 in turn.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "VantorAPI.h"
#include "VantorSim.h"

namespace {

constexpr int kFullSweep = 19200;
constexpr int kInputs = 4;

void check(ErrorType status, const char* what) {
    if (status != SUCCESS) {
        std::fprintf(stderr, "%s failed with %d\n", what, status);
        std::abort();
    }
}

// Every input on and every output driving something, so each sample costs what it would in use.
ScopeHandle openBusyInstrument(const char* options, double intervalUs) {
    if (!vantor_sim::reset(options)) {
        std::abort();
    }
    vantor_sim::setCallLog(false);
    ScopeHandle handle = nullptr;
    check(Vantor_open(1, &handle), "open");
    for (int channel = 1; channel <= kInputs; ++channel) {
        check(Vantor_set_ChX_on(handle, channel, true), "input on");
    }
    for (int output = 1; output <= 2; ++output) {
        check(Vantor_set_AX_on(handle, output, true), "analog on");
        check(Vantor_set_AX_frequency_in_hz(handle, output, 1000.0 * output), "analog frequency");
        check(Vantor_set_PX_on(handle, output, true), "pulse on");
    }
    check(Vantor_set_AX_wave_type(handle, 2, TRIANGLE_WAVE), "wave");
    check(Vantor_set_time_between_samples_in_us(handle, intervalUs), "interval");
    return handle;
}

long readSweep(ScopeHandle handle, Request request, int samples) {
    long reads = 0;
    double volts = 0.0;
    for (int index = 0; index < samples; ++index) {
        for (int channel = 1; channel <= kInputs; ++channel) {
            check(Vantor_read_data(handle, request, channel, &volts), "read");
            ++reads;
        }
    }
    benchmark::DoNotOptimize(volts);
    return reads;
}

// Request, read every sample, release: the whole cost of a sweep per read.
void BM_ReadFullSweepUnpaced(benchmark::State& state) {
    ScopeHandle handle = openBusyInstrument("unpaced,seed=7", 1.0);
    long reads = 0;
    for (auto _ : state) {
        Request request = nullptr;
        check(Vantor_request_data(handle, &request, kFullSweep, 1), "request");
        reads += readSweep(handle, request, kFullSweep);
        check(Vantor_release_request(handle, &request), "release");
    }
    state.counters["reads_per_s"] =
        benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
    Vantor_close(&handle);
}
BENCHMARK(BM_ReadFullSweepUnpaced)->Unit(benchmark::kMillisecond);

// The application's loop: has_data once per sample index, then inputs 1..4.
void BM_AppLoopFullSweepUnpaced(benchmark::State& state) {
    ScopeHandle handle = openBusyInstrument("unpaced,seed=7", 1.0);
    long reads = 0;
    for (auto _ : state) {
        Request request = nullptr;
        check(Vantor_request_data(handle, &request, kFullSweep, 1), "request");
        bool hasData = true;
        double volts = 0.0;
        while (Vantor_request_has_data(handle, request, &hasData) == SUCCESS && hasData) {
            for (int channel = 1; channel <= kInputs; ++channel) {
                check(Vantor_read_data(handle, request, channel, &volts), "read");
                ++reads;
            }
        }
        benchmark::DoNotOptimize(volts);
        check(Vantor_wait_for_request_finish(handle, request), "finish");
        check(Vantor_release_request(handle, &request), "release");
    }
    state.counters["reads_per_s"] =
        benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
    Vantor_close(&handle);
}
BENCHMARK(BM_AppLoopFullSweepUnpaced)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A paced sweep lasting 0.2 s of real time: the reader should sleep through it, not spin.
// cpu_per_wall is the reading thread's CPU time over the sweep's real time.
void BM_PacedSweepReaderCpu(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    const double intervalUs = 200000.0 / samples;
    ScopeHandle handle = openBusyInstrument("seed=7", intervalUs);
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuBefore = threadCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        Request request = nullptr;
        check(Vantor_request_data(handle, &request, samples, 1), "request");
        readSweep(handle, request, samples);
        check(Vantor_release_request(handle, &request), "release");
        cpu += threadCpuSeconds() - cpuBefore;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    }
    state.counters["cpu_per_wall"] = cpu / wall;
    Vantor_close(&handle);
}
BENCHMARK(BM_PacedSweepReaderCpu)
    ->Arg(200)
    ->Arg(19200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
