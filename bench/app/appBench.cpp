// The application itself under Xvfb: what one frame of the trace canvas costs,
// how many samples per second the acquisition thread moves from the
// instrument into the trace lists, and what the analysis windows and the
// decoders do with a sweep.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <valgrind/callgrind.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Vantor.h"
#include "VantorAPI.h"
#include "VantorGraph.h"
#include "common/findFeature.h"
#include "dataManager.h"
#include "decoders/decodersWindow.h"
#include "featureAccess.h"
#include "frequencyResponse/frequencyResponseFeature.h"
#include "guiDriver.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "runControl.h"
#include "spectrum/spectrumWindow.h"
#include "userInput.h"
#include "zoom/zoomFeature.h"

namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void AllChannelsOn(MainFrame* frame) {
    for (InputControl* channel : frame->icPanels) {
        if (!channel->ooButton->GetValue())
            channel->TurnOn();
    }
}

/// Four channels, each with a full new and old list of `perList` samples:
/// by default 19200 vertices a frame.
void FillTraces(VantorGraphGL* canvas, int perList = 2400) {
    for (int c = 0; c < 4; ++c) {
        canvas->newTraceData[c].clear();
        canvas->oldTraceData[c].clear();
        const double last = 2 * perList - 1;
        for (int i = 0; i < perList; ++i) {
            const double x = i / last;
            canvas->newTraceData[c].emplace_back(x, 2.0 * std::sin(40 * x + c));
            canvas->oldTraceData[c].emplace_back(x + 0.5, 2.0 * std::sin(40 * (x + 0.5) + c));
        }
    }
}

/// 0 V / 3.3 V UART, 8N1, LSB first, idle high, the text again and again
/// with 20 idle bits between: `samples` samples `intervalS` apart.
std::vector<double> UartVolts(const std::string& text, double baud, double intervalS, int samples) {
    std::vector<bool> bits;
    for (unsigned char c : text) {
        bits.push_back(false);
        for (int b = 0; b < 8; ++b)
            bits.push_back((c >> b) & 1);
        bits.push_back(true);
    }
    bits.insert(bits.end(), 20, true);
    std::vector<double> volts(samples);
    for (int i = 0; i < samples; ++i)
        volts[i] = bits[static_cast<std::size_t>(i * intervalS * baud) % bits.size()] ? 3.3 : 0.0;
    return volts;
}

// Under valgrind's callgrind (make bench's instruction counts, started with
// --instr-atstart=no) the cost of a benchmark's loop alone, every thread's:
// instrumented and zeroed as the loop starts, dumped as it ends under the
// benchmark's name and iteration count. Natively these are a few no-ops.
void StartCountedLoop() {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}

void EndCountedLoop(const benchmark::State& state, const char* name) {
    const std::string label = std::string(name) + " iterations=" + std::to_string(state.iterations());
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
}

}  // namespace

/// Grows the window until the canvas is `want`; false if the layout will not give it.
bool SizeCanvas(MainFrame* frame, VantorGraphGL* canvas, wxSize want) {
    for (int attempt = 0; attempt < 3 && canvas->GetSize() != want; ++attempt) {
        frame->SetSize(frame->GetSize() + want - canvas->GetSize());
        PumpUntil([&] { return canvas->GetSize() == want; }, 5.0);
    }
    return canvas->GetSize() == want;
}

// The main window on the simulated instrument (`sim` as in VANTOR_SIM),
// connected; null, and the benchmark skipped, when it cannot connect.
static MainFrame* ConnectedWindow(benchmark::State& state, const char* sim) {
    MainFrame* frame = OpenMainWindow(sim);
    if (!frame || !WaitConnected()) {
        state.SkipWithError("could not connect to the simulated instrument");
        return nullptr;
    }
    return frame;
}

// CPU time of the whole process (Mesa's software renderer draws on threads of
// its own) for one frame, until the frame is finished: in the window at the
// 1110 × 690 it opens with (argument 0), or with the window grown until the
// canvas itself is 1110 × 690 (argument 1).
static void CanvasFrame(benchmark::State& state, bool reduceTraces) {
    MainFrame* frame = ConnectedWindow(state, "");
    if (!frame)
        return;
    frame->rcPanel->SetSelection(2);
    AllChannelsOn(frame);
    PumpFor(0.2);
    frame->graphPanel->ActivateRenderLoop(false);
    VantorGraphGL* canvas = frame->graphPanel;
    if (state.range(0) == 1 && !SizeCanvas(frame, canvas, wxSize(1110, 690))) {
        state.SkipWithError("could not make the canvas 1110 x 690");
        CloseMainWindow();
        return;
    }
    FillTraces(canvas);
    canvas->reduceTraces = reduceTraces;

    std::vector<double> frameMs;
    StartCountedLoop();
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        canvas->Refresh();
        canvas->Update();
        canvas->SetCurrent(*canvas->m_context);
        glFinish();
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
        frameMs.push_back(cpu * 1e3);
    }
    EndCountedLoop(state, (std::string(reduceTraces ? "BM_CanvasFrame" : "BM_FullStripCanvasFrame") +
                           "/canvas_1110x690:" + std::to_string(state.range(0)))
                              .c_str());
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["cpu_ms_median"] = frameMs[frameMs.size() / 2];
    state.counters["cpu_ms_max"] = frameMs.back();
    state.counters["canvas_w"] = canvas->GetSize().x;
    state.counters["canvas_h"] = canvas->GetSize().y;
    CloseMainWindow();
}
static void BM_CanvasFrame(benchmark::State& state) {
    CanvasFrame(state, true);
}
BENCHMARK(BM_CanvasFrame)
    ->ArgName("canvas_1110x690")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same frame with every sample drawn, as before the traces were reduced
// to their pixel columns: the reduction's gain measured in one run.
static void BM_FullStripCanvasFrame(benchmark::State& state) {
    CanvasFrame(state, false);
}
BENCHMARK(BM_FullStripCanvasFrame)
    ->ArgName("canvas_1110x690")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The frame of BM_CanvasFrame's canvas grown to 1110 × 690, zoomed by the
// first argument about the sweep's middle with the overview strip drawn: at
// 1×, at 10×, and at 100×, where a division of BM_CanvasFrame's traces (4800
// samples a channel) holds few enough samples for each to be marked with a
// dot; and the longest sweep, 19 200 samples a channel (second argument), at
// 1× and 10×. The time base is the slowest, so that the zoom may go that far.
static void BM_ZoomedCanvasFrame(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    AllChannelsOn(frame);
    SetTimeBase(0);
    const bool swept = PumpUntil([frame] { return frame->dManager->LastSweepTiming().intervalUs >= 5000; });
    frame->rcPanel->SetSelection(2);
    PumpFor(0.2);
    frame->graphPanel->ActivateRenderLoop(false);
    VantorGraphGL* canvas = frame->graphPanel;
    ZoomFeature* zoom = FindFeature<ZoomFeature>(*frame);
    if (!swept || !zoom || !SizeCanvas(frame, canvas, wxSize(1110, 690))) {
        state.SkipWithError("no sweep at 2 s/div, no zoom, or no 1110 x 690 canvas");
        CloseMainWindow();
        return;
    }
    FillTraces(canvas, static_cast<int>(state.range(1) / 2));
    const double factor = static_cast<double>(state.range(0));
    zoom->ZoomAt(0.5, factor);
    PumpFor(0.1);
    if (std::fabs(canvas->VisibleSpan().Length() * factor - 1) > 1e-9) {
        state.SkipWithError("the zoom did not reach its factor");
        CloseMainWindow();
        return;
    }

    std::vector<double> frameMs;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        canvas->Refresh();
        canvas->Update();
        canvas->SetCurrent(*canvas->m_context);
        glFinish();
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
        frameMs.push_back(cpu * 1e3);
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["cpu_ms_median"] = frameMs[frameMs.size() / 2];
    state.counters["cpu_ms_max"] = frameMs.back();
    CloseMainWindow();
}
BENCHMARK(BM_ZoomedCanvasFrame)
    ->ArgNames({"zoom", "samples"})
    ->Args({1, 4800})
    ->Args({10, 4800})
    ->Args({100, 4800})
    ->Args({1, 19200})
    ->Args({10, 19200})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Channel-samples per second moved into the trace lists with four inputs on,
// the instrument unpaced so that only the program's own work counts; with the
// canvas's 60 frames a second stopped (argument 0) or drawing them on the same
// cores (argument 1).
static void BM_AcquisitionRate(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    frame->rcPanel->SetSelection(2);
    AllChannelsOn(frame);
    SetTimeBase(0);
    if (state.range(0) == 0)
        frame->graphPanel->ActivateRenderLoop(false);
    frame->rcPanel->SetSelection(0);
    PumpFor(0.5);

    double samples = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double before = SimState()["samples_read"].get<double>();
        const auto start = std::chrono::steady_clock::now();
        PumpFor(2.0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        samples = SimState()["samples_read"].get<double>() - before;
        state.SetIterationTime(seconds);
    }
    state.counters["channel_samples_per_s"] = samples / seconds;
    CloseMainWindow();
}
BENCHMARK(BM_AcquisitionRate)
    ->ArgName("drawing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The GUI thread's CPU time for each sweep while running continuously with
// four inputs at 200 μs/div (sweeps of 600 samples each, the fastest sweep
// rate of the longest sweeps) and no window open: the end of the sweep
// handled and the next one asked for, the canvas's frames stopped. The
// instrument unpaced, so that sweeps come as fast as the program takes them.
static void BM_RunningSweepEnd(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    frame->rcPanel->SetSelection(2);
    AllChannelsOn(frame);
    SetTimeBase(12);
    frame->graphPanel->ActivateRenderLoop(false);
    frame->rcPanel->SetSelection(0);
    PumpFor(0.5);

    double sweeps = 0;
    double cpuSeconds = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int before = SweepsCompleted();
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        PumpFor(2.0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = ThreadCpuSeconds() - cpuBefore;
        sweeps = SweepsCompleted() - before;
        state.SetIterationTime(seconds);
    }
    state.counters["sweeps_per_s"] = sweeps / seconds;
    state.counters["gui_cpu_us_per_sweep"] = sweeps > 0 ? cpuSeconds / sweeps * 1e6 : 0.0;
    CloseMainWindow();
}
BENCHMARK(BM_RunningSweepEnd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What the measurements window does on the GUI thread when a sweep completes:
// four inputs of 19 200 samples each (the longest sweep the lists hold)
// copied from the trace lists under their locks, measured and added to the
// statistics; the table's display, twice a second at most, is not in it.
static void BM_MeasureSweep(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    AllChannelsOn(frame);
    SetTimeBase(10);
    // A sweep gives the window the interval its samples were taken at.
    const bool swept = PumpUntil([frame] { return frame->dManager->LastSweepTiming().intervalUs > 0; });
    frame->rcPanel->SetSelection(2);
    if (!swept || !PumpUntil([frame] { return !frame->dManager->data_request.load(); }) ||
        !RunMenu(frame, Vantor_Measurements)) {
        state.SkipWithError("no sweep, or no measurements window");
        CloseMainWindow();
        return;
    }
    MeasurementsWindow* window = MeasurementsOf(frame);
    VantorGraphGL* canvas = frame->graphPanel;
    constexpr int kSamples = 19200;
    for (int c = 0; c < 4; ++c) {
        canvas->newTraceData[c].clear();
        for (int i = 0; i < kSamples; ++i)
            canvas->newTraceData[c].emplace_back(i / (kSamples - 1.0), 2.0 * std::sin(i / 40.0 + c));
    }
    // The copy taken as each sweep ends, and the measuring of it.
    StartCountedLoop();
    for (auto _ : state) {
        frame->lastSweep.TakeFrom(*canvas, frame->dManager->LastSweepTiming());
        window->MeasureLastSweep();
    }
    EndCountedLoop(state, "BM_MeasureSweep");
    state.counters["samples"] = 4 * kSamples;
    CloseMainWindow();
}
BENCHMARK(BM_MeasureSweep)->Unit(benchmark::kMillisecond);

// What the math traces do on the GUI thread when a sweep completes: one
// trace of the four inputs, (ch1 - ch2) * ch3 / 10 + ch4, over sweeps of
// 19 200 samples each, copied as each sweep ends and evaluated once.
static void BM_MathSweep(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    AllChannelsOn(frame);
    SetTimeBase(10);
    const bool swept = PumpUntil([frame] { return frame->dManager->LastSweepTiming().intervalUs > 0; });
    frame->rcPanel->SetSelection(2);
    MathFeature* math = MathOf(*frame);
    if (!swept || !PumpUntil([frame] { return !frame->dManager->data_request.load(); }) || !math ||
        math->SetExpression(0, "(ch1 - ch2) * ch3 / 10 + ch4")) {
        state.SkipWithError("no sweep, or no math traces");
        CloseMainWindow();
        return;
    }
    math->SetOn(0, true);
    VantorGraphGL* canvas = frame->graphPanel;
    constexpr int kSamples = 19200;
    for (int c = 0; c < 4; ++c) {
        canvas->newTraceData[c].clear();
        for (int i = 0; i < kSamples; ++i)
            canvas->newTraceData[c].emplace_back(i / (kSamples - 1.0), 2.0 * std::sin(i / 40.0 + c));
    }
    StartCountedLoop();
    for (auto _ : state) {
        frame->lastSweep.TakeFrom(*canvas, frame->dManager->LastSweepTiming());
        math->PrepareSweep(frame->lastSweep);
    }
    EndCountedLoop(state, "BM_MathSweep");
    if (!math->Shown(0).available || math->Shown(0).samples.size() != kSamples)
        state.SkipWithError("the math trace was not computed");
    state.counters["samples"] = 4 * kSamples;
    CloseMainWindow();
}
BENCHMARK(BM_MathSweep)->Unit(benchmark::kMillisecond);

// What the spectrum window does on the GUI thread when a sweep completes
// with averaging on: four inputs of 19 200 samples each copied from the
// trace lists under their locks, windowed, transformed and averaged. The
// picture, at most 30 times a second, is not in it.
static void BM_SpectrumSweep(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    AllChannelsOn(frame);
    SetTimeBase(10);
    const bool swept = PumpUntil([frame] { return frame->dManager->LastSweepTiming().intervalUs > 0; });
    frame->rcPanel->SetSelection(2);
    if (!swept || !PumpUntil([frame] { return !frame->dManager->data_request.load(); }) ||
        !RunMenu(frame, Vantor_Spectrum) || !Choose(SpectrumOf(frame)->averagingChoice, 1)) {
        state.SkipWithError("no sweep, or no spectrum window");
        CloseMainWindow();
        return;
    }
    SpectrumWindow* window = SpectrumOf(frame);
    VantorGraphGL* canvas = frame->graphPanel;
    constexpr int kSamples = 19200;
    for (int c = 0; c < 4; ++c) {
        canvas->newTraceData[c].clear();
        for (int i = 0; i < kSamples; ++i)
            canvas->newTraceData[c].emplace_back(i / (kSamples - 1.0), 2.0 * std::sin(i / 40.0 + c));
    }
    frame->lastSweep.TakeFrom(*canvas, frame->dManager->LastSweepTiming());
    window->SweepDone();
    StartCountedLoop();
    for (auto _ : state) {
        frame->lastSweep.TakeFrom(*canvas, frame->dManager->LastSweepTiming());
        window->TakeLastSweep();
    }
    EndCountedLoop(state, "BM_SpectrumSweep");
    state.counters["samples"] = 4 * kSamples;
    state.counters["averaged"] = window->inputs[0].average.Count();
    CloseMainWindow();
}
BENCHMARK(BM_SpectrumSweep)->Unit(benchmark::kMillisecond);

// The wall time from the end of a sweep to its annotations drawn on the
// canvas: one UART decoder at 115 200 baud on one input of 19 200 samples
// taken 1 µs apart (about 130 characters), handed to the decode thread as the
// main window hands each complete sweep, the result taken on the GUI thread
// and the canvas drawn with it. The decoders window as it opens.
static void BM_DecodeSweep(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    frame->rcPanel->SetSelection(2);
    PumpUntil([frame] { return !frame->dManager->data_request.load(); });
    frame->graphPanel->ActivateRenderLoop(false);
    if (!RunMenu(frame, Vantor_Decoders)) {
        state.SkipWithError("no decoders window");
        CloseMainWindow();
        return;
    }
    // After the window has opened: stopped, it takes the sweep on show.
    constexpr int kSamples = 19200;
    frame->lastSweep.volts = {};
    frame->lastSweep.volts[2] = UartVolts("Hello, Vantor!", 115200, 1e-6, kSamples);
    frame->lastSweep.timing = SweepTiming{1.0, kSamples / 12};
    if (!DecodersOf(frame)->AddDecoder("uart")) {
        state.SkipWithError("no UART decoder");
        CloseMainWindow();
        return;
    }
    DecodersWindow* window = DecodersOf(frame);
    window->MapChannel(0, "rx", 2);
    if (!PumpUntil([window] { return !window->Decoding(); }, 30) ||
        window->LastResult().annotations.empty()) {
        state.SkipWithError("the sweep did not decode");
        CloseMainWindow();
        return;
    }
    VantorGraphGL* canvas = frame->graphPanel;
    std::vector<double> latencyMs;
    std::vector<double> decodedMs;  // until the table holds the sweep's annotations
    StartCountedLoop();
    for (auto _ : state) {
        // Each sweep finds the decoder free, as the first sweep after a pause
        // does; in a stream a sweep waits up to the decoder's period more.
        state.PauseTiming();
        const auto free = std::chrono::steady_clock::now() + DecodeWorker::kMinPeriod;
        PumpUntil([free] { return std::chrono::steady_clock::now() >= free; });
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window->SweepDone();
        if (!PumpUntil([window] { return !window->Decoding(); }, 30)) {
            state.SkipWithError("a decode did not finish");
            break;
        }
        decodedMs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                            1e3);
        canvas->Update();
        canvas->SetCurrent(*canvas->m_context);
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        latencyMs.push_back(seconds * 1e3);
    }
    EndCountedLoop(state, "BM_DecodeSweep");
    if (!latencyMs.empty()) {
        std::sort(latencyMs.begin(), latencyMs.end());
        state.counters["latency_ms_median"] = latencyMs[latencyMs.size() / 2];
        state.counters["latency_ms_max"] = latencyMs.back();
        std::sort(decodedMs.begin(), decodedMs.end());
        state.counters["decoded_ms_median"] = decodedMs[decodedMs.size() / 2];
    }
    state.counters["annotations"] = static_cast<double>(window->LastResult().annotations.size());
    state.counters["samples"] = kSamples;
    CloseMainWindow();
}
BENCHMARK(BM_DecodeSweep)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU time of the whole process for one frame of the spectrum window's
// canvas, until the frame is finished: four inputs at 200 μs/div (600
// samples, 301 bins each) with their markers, the window as it opens.
static void BM_SpectrumFrame(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "unpaced");
    if (!frame)
        return;
    AllChannelsOn(frame);
    SetTimeBase(12);
    const bool swept = PumpUntil([frame] { return frame->dManager->LastSweepTiming().intervalUs > 0; });
    if (!swept || !RunMenu(frame, Vantor_Spectrum) ||
        !PumpUntil([frame] { return !SpectrumOf(frame)->canvas->Picture().traces.empty(); })) {
        state.SkipWithError("no sweep, or no spectrum");
        CloseMainWindow();
        return;
    }
    frame->rcPanel->SetSelection(2);
    frame->graphPanel->ActivateRenderLoop(false);
    PumpUntil([frame] { return !SpectrumOf(frame)->DisplayPending(); });
    SpectrumCanvas* canvas = SpectrumOf(frame)->canvas;
    std::vector<double> frameMs;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        canvas->Refresh();
        canvas->Update();
        canvas->SetCurrent(*canvas->context);
        glFinish();
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
        frameMs.push_back(cpu * 1e3);
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["cpu_ms_median"] = frameMs[frameMs.size() / 2];
    state.counters["canvas_w"] = canvas->GetSize().x;
    state.counters["canvas_h"] = canvas->GetSize().y;
    state.counters["traces"] = static_cast<double>(canvas->Picture().traces.size());
    CloseMainWindow();
}
BENCHMARK(BM_SpectrumFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The wall time of a frequency response sweep through the window at the
// instrument's own pace (speed 1): 50 points from 10 Hz to 20 kHz across a
// first-order low-pass at 1 kHz between A1 and input 2, automatic settling,
// the window's defaults otherwise; the GUI thread's CPU over it, and over
// three seconds before it with the window open and idle while the main
// window sweeps on its own (what the sweep adds is the difference).
static void BM_FrequencyResponseSweep(benchmark::State& state) {
    MainFrame* frame = ConnectedWindow(state, "dut=2 a1 lowpass 1k");
    if (!frame)
        return;
    if (!RunMenu(frame, Vantor_Frequency_Response)) {
        state.SkipWithError("no frequency response window");
        CloseMainWindow();
        return;
    }
    FrequencyResponseWindow* window = FindFeature<FrequencyResponseFeature>(*frame)->Window();
    window->densityChoice->SetSelection(1);
    window->pointsField->SetValue(50);
    const auto idleStart = std::chrono::steady_clock::now();
    const double idleCpu0 = ThreadCpuSeconds();
    PumpFor(3.0);
    const double idleGui = ThreadCpuSeconds() - idleCpu0;
    const double idleWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    double wall = 0.0;
    double gui = 0.0;
    std::size_t points = 0;
    for (auto _ : state) {
        timespec cpu0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        const auto start = std::chrono::steady_clock::now();
        if (!window->StartSweep() || !PumpUntil([window] { return !window->Sweeping(); }, 120) ||
            window->Ending() != SweepEnding::Finished) {
            state.SkipWithError("the sweep did not finish");
            break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timespec cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        state.SetIterationTime(seconds);
        wall += seconds;
        gui += (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
        points += window->Points().size();
    }
    if (points > 0) {
        state.counters["points"] = static_cast<double>(points) / state.iterations();
        state.counters["ms_per_point"] = 1000.0 * wall / points;
        state.counters["gui_cpu_pct"] = 100.0 * gui / wall;
        state.counters["gui_idle_cpu_pct"] = 100.0 * idleGui / idleWall;
    }
    CloseMainWindow();
}
BENCHMARK(BM_FrequencyResponseSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new VantorApp());
    if (!wxEntryStart(argc, argv))
        return 1;
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
    return 0;
}
