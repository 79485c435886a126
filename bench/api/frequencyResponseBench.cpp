// A frequency response sweep of the simulated instrument at speed 1, as the analyser takes
// it: 50 points from 10 Hz to 20 kHz across a first-order low-pass at 1 kHz (A1 through the
// circuit to input 2, A1 itself on input 1), automatic settling, the samples read the way the
// application's acquisition thread reads them. Reports the time a point takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"
#include "frequencyResponse.h"

namespace {

void check(ErrorType status, const char* what) {
    if (status != SUCCESS) {
        std::fprintf(stderr, "%s failed with %d\n", what, status);
        std::abort();
    }
}

/// Inputs 1 and 2 of one capture, read sample index by sample index.
std::vector<std::vector<double>> readCapture(ScopeHandle handle, int samples) {
    Request request = nullptr;
    check(Vantor_request_data(handle, &request, samples, 1), "request");
    std::vector<std::vector<double>> inputs(2, std::vector<double>(static_cast<std::size_t>(samples)));
    for (int index = 0; index < samples; ++index) {
        for (int channel = 1; channel <= 2; ++channel) {
            check(Vantor_read_data(handle, request, channel, &inputs[channel - 1][index]), "read");
        }
    }
    check(Vantor_wait_for_request_finish(handle, request), "finish");
    check(Vantor_release_request(handle, &request), "release");
    return inputs;
}

void BM_SweepFiftyPointsLowpass(benchmark::State& state) {
    if (!vantor_sim::reset("dut=2 a1 lowpass 1k")) {
        std::abort();
    }
    vantor_sim::setCallLog(false);
    ScopeHandle handle = nullptr;
    check(Vantor_open(1, &handle), "open");
    check(Vantor_set_ChX_on(handle, 1, true), "input 1 on");
    check(Vantor_set_ChX_on(handle, 2, true), "input 2 on");
    check(Vantor_set_AX_unipolar(handle, 1, false), "bipolar");
    check(Vantor_set_AX_amplitude(handle, 1, 1.0), "amplitude");
    check(Vantor_set_AX_on(handle, 1, true), "A1 on");
    ResponseSettings settings;
    settings.plan.points = 50;
    int captures = 0;
    for (auto _ : state) {
        FrequencyResponseSweep sweep(settings, 1);
        double hertz = 0.0;
        while (const std::optional<CaptureRequest> request = sweep.NextRequest()) {
            if (request->hertz != hertz) {
                hertz = request->hertz;
                check(Vantor_set_AX_frequency_in_hz(handle, 1, hertz), "frequency");
            }
            check(Vantor_set_time_between_samples_in_us(handle, request->capture.intervalUs), "interval");
            const std::vector<std::vector<double>> inputs = readCapture(handle, request->capture.samples);
            sweep.CaptureArrived(inputs[0], {inputs[1]});
            ++captures;
        }
        benchmark::DoNotOptimize(sweep.Points().data());
    }
    state.counters["s_per_point"] =
        benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["captures_per_point"] = static_cast<double>(captures) / (50.0 * state.iterations());
    Vantor_close(&handle);
}
BENCHMARK(BM_SweepFiftyPointsLowpass)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
