// The spectrum window on the simulated instrument's known signals: the
// levels and frequencies of its markers, its distortion figures, its CSV
// against the engine's spectrum of the sweep saved at the same stop, its
// averaging and resets, its canvas read back, and its markers and scale
// moved with real X events.
#include <wx/clipbrd.h>

#include <cmath>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "decoders/decodersFeature.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "sliderEvents.h"
#include "spectrum/spectrumWindow.h"
#include "valueSlider.h"
#include "xInput.h"

namespace {

constexpr int kOneMsPerDiv = 10;
constexpr int kFiveMsPerDiv = 8;
constexpr double kNoise = 0.002;           // the instrument's default, volts rms
constexpr double kStep = 10.0 / 4096;      // a converter step at gain 1
const std::string kNone = "\xe2\x80\x94";  // nothing to show
/// What a sine's RMS reads in dB relative to its peak: 20 log10(1/√2).
const double kRmsOfPeakDb = 20 * std::log10(std::sqrt(0.5));

class Spectrum : public AppTest {
protected:
    /// Connected and stopped, only `inputs` on, the window open.
    void Open(const std::string& sim, const std::vector<int>& inputs) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        // The pulse outputs' start settings go out on the panel's first tick;
        // a test that sets them on the instrument itself must come after it.
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn(inputs);
        ASSERT_TRUE(RunMenu(frame, Vantor_Spectrum));
        window = SpectrumOf(frame);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
    }

    /// One complete single sweep at the time base `index`; the window shows
    /// it once this returns.
    void TakeSweep(int index) {
        SetTimeBase(index);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    }

    /// The marker table's text in the row of marker `marker` (from 0) of
    /// `input` (from 1), column `column`; an input without markers has one
    /// row, whose cells are those of every marker it lacks.
    std::string MarkerCell(int input, std::size_t marker, unsigned column) const {
        int row = window->MarkerRow(input - 1, marker);
        const std::string name = "Ch" + std::to_string(input);
        for (int r = 0; row < 0 && r < window->markerTable->GetItemCount(); ++r) {
            if (window->markerTable->GetTextValue(r, 0).utf8_string() == name &&
                window->markerTable->GetTextValue(r, 1).utf8_string() == kNone)
                row = r;
        }
        if (row < 0)
            return "no row of marker " + std::to_string(marker + 1) + " of " + name;
        return window->markerTable->GetTextValue(static_cast<unsigned>(row), column).utf8_string();
    }

    /// The distortion table's text for `input` (from 1), column `column`.
    std::string DistortionCell(int input, unsigned column) const {
        unsigned row = 0;
        for (int c = 1; c < input; ++c)
            row += window->inputs[c - 1].on ? 1 : 0;
        return window->distortionTable->GetTextValue(row, column).utf8_string();
    }

    SpectrumWindow* window = nullptr;
};

/// Analog output `n` on with a bipolar waveform.
void Analog(int n, double hz, double volts, WaveType wave) {
    Vantor_set_AX_frequency_in_hz(Vantor, n, hz);
    Vantor_set_AX_amplitude(Vantor, n, volts);
    Vantor_set_AX_wave_type(Vantor, n, wave);
    Vantor_set_AX_unipolar(Vantor, n, false);
    Vantor_set_AX_on(Vantor, n, true);
}

/// P1 on at `hz` and `duty` percent.
void Pulse(double hz, double duty) {
    Vantor_set_P1_P2_frequencies_in_hz(Vantor, hz, 1);
    Vantor_set_P1_P2_duty_percentages(Vantor, duty, 50);
    Vantor_set_PX_on(Vantor, 1, true);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + 1)
        parts.push_back(text.substr(at, next - at));
    parts.push_back(text.substr(at));
    return parts;
}

/// The lines of a CSV file without their CR LF, the empty last one left out.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Split(text, '\n')) {
        if (line.empty())
            continue;
        EXPECT_EQ(line.back(), '\r');
        rows.push_back(Split(line.substr(0, line.size() - 1), ','));
    }
    return rows;
}

}  // namespace

// A1's 1 kHz, 2 V sine on input 1 at 1 ms/div through the flat-top window:
// its marker at 1 kHz to the digits shown and +3.01 dBV within 0.1 dB; the
// instrument's noise and its converter's steps set the SNR.
TEST_F(Spectrum, SineFromA1) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=7", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_TRUE(Choose(window->windowChoice, static_cast<int>(WindowFunction::FlatTop)));
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    // 200 samples a division: 2400 at 5 μs, 83.3 Hz a bin.
    ASSERT_EQ(window->Shape().samples, 2400u);
    ASSERT_DOUBLE_EQ(window->Shape().binHz, 1e6 / (5.0 * 2400));

    double hz = 0.0;
    double level = 0.0;
    ASSERT_TRUE(window->Marker(0, 0, &hz, &level));
    EXPECT_NEAR(hz, 1000.0, window->Shape().binHz / 10);
    EXPECT_NEAR(level, 20 * std::log10(2.0) + kRmsOfPeakDb, 0.1);
    EXPECT_EQ(MarkerCell(1, 0, 1), "M1");
    EXPECT_EQ(MarkerCell(1, 0, 2), "1.000 kHz");
    EXPECT_EQ(MarkerCell(1, 0, 3), "+3.01 dBV");

    // Noise and a converter step's quantisation, each white.
    const double noise = std::sqrt(kNoise * kNoise + kStep * kStep / 12);
    const DistortionFigures& f = window->inputs[0].distortion;
    ASSERT_TRUE(f.snr.valid && f.thd.valid && f.sfdr.valid);
    EXPECT_NEAR(f.snr.value, 20 * std::log10(std::sqrt(2.0) / noise), 1.0);
    EXPECT_LT(f.thd.value, 1e-3);
    const std::string snr = DistortionCell(1, 2);
    EXPECT_NEAR(std::stod(snr), f.snr.value, 0.005) << snr;
    EXPECT_EQ(snr.substr(snr.size() - 3), " dB");
    EXPECT_NE(window->info->GetLabel().Find("RBW 314.2 Hz"), wxNOT_FOUND) << window->info->GetLabel();
}

// P1's 100 Hz, 50 % pulses on input 3 at 5 ms/div: the odd harmonics at
// 100, 300 and 500 Hz, 20 log10(3) and 20 log10(5) dB down, and nothing at
// the even ones.
TEST_F(Spectrum, OddHarmonicsOfAPulse) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=3", {3}));
    Pulse(100, 50);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    ASSERT_DOUBLE_EQ(window->Shape().binHz, 1e6 / (25.0 * 2400));
    const double harmonics[] = {100, 300, 500};
    double first = 0.0;
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(harmonics[m]);
        double hz = 0.0;
        double level = 0.0;
        ASSERT_TRUE(window->Marker(2, m, &hz, &level));
        EXPECT_NEAR(hz, harmonics[m], window->Shape().binHz / 10);
        first = m == 0 ? level : first;
        EXPECT_NEAR(first - level, 20 * std::log10(harmonics[m] / 100), 0.1);
        EXPECT_EQ(MarkerCell(3, m, 2), std::to_string(static_cast<int>(harmonics[m])) + " Hz");
    }
    const std::vector<double>& shown = window->inputs[2].average.Result();
    for (int even : {200, 400}) {
        const std::size_t bin = static_cast<std::size_t>(std::lround(even / window->Shape().binHz));
        EXPECT_LT(PowerDecibels(shown[bin]), first - 50) << even << " Hz";
    }

    // Relative to the largest peak, the third harmonic reads its distance.
    ASSERT_TRUE(Choose(window->unitChoice, static_cast<int>(LevelUnit::Dbr)));
    EXPECT_EQ(MarkerCell(3, 0, 3), "0.00 dB");
    double hz = 0.0;
    double level = 0.0;
    ASSERT_TRUE(window->Marker(2, 1, &hz, &level));
    EXPECT_NEAR(level, -20 * std::log10(3.0), 0.1);
}

// The CSV saved from the window, and the one copied, against the engine's
// spectrum of the sweep CSV saved at the same stop: two inputs, every bin,
// its frequency and its level.
TEST_F(Spectrum, CsvMatchesTheEnginesSpectrumOfTheSavedSweep) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=5", {1, 3}));
    // Between bins, so that the sine's skirts stand above the noise too.
    Analog(1, 1030, 2.0, SINE_WAVE);
    Pulse(100, 30);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));

    const TempFolder temp;
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8((temp.path / "sweep.csv").string()));
        dialogs.Answer(wxID_OK, wxString::FromUTF8((temp.path / "spectrum.csv").string()));
        ASSERT_TRUE(RunMenu(frame, Vantor_Save_CSV));
        ASSERT_TRUE(Click(window->saveButton));
        ASSERT_EQ(dialogs.shown.size(), 2u);
    }
    const std::string saved = ReadFile(temp.path / "spectrum.csv");
    EXPECT_EQ(saved, window->SpectrumCsv());
    ASSERT_TRUE(Click(window->copyButton));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText().utf8_string(), saved);

    // The sweep as saved: time in ms, then input 1's and input 3's volts.
    const std::vector<std::vector<std::string>> sweepRows = CsvRows(ReadFile(temp.path / "sweep.csv"));
    ASSERT_GT(sweepRows.size(), 3u);
    ASSERT_EQ(sweepRows[0].size(), 3u);
    const double intervalS = std::stod(sweepRows[2][0]) * 1e-3;
    std::vector<double> volts[2];
    for (std::size_t r = 1; r < sweepRows.size(); ++r) {
        for (int c = 0; c < 2; ++c)
            volts[c].push_back(std::stod(sweepRows[r][1 + c]));
    }
    const std::size_t n = volts[0].size();
    ASSERT_EQ(n, 1200u) << "two inputs: 100 samples a division";

    const std::vector<std::vector<std::string>> rows = CsvRows(saved);
    ASSERT_EQ(rows.size(), n / 2 + 2);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Frequency (Hz)", "Ch1 (dBV)", "Ch3 (dBV)"}));
    SpectrumAnalyser analyser;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "input 1" : "input 3");
        std::vector<double> power;
        ASSERT_TRUE(analyser.Compute(volts[c], SpectrumSettings{WindowFunction::Hann, true}, power));
        std::size_t compared = 0;
        for (std::size_t k = 0; k < power.size(); ++k) {
            ASSERT_EQ(rows[1 + k].size(), 3u);
            ASSERT_NEAR(std::stod(rows[1 + k][0]), static_cast<double>(k) / (n * intervalS), 1e-5)
                << "bin " << k;
            // The sweep file's volts are rounded to 0.1 mV: its spectrum holds
            // down to about -80 dBV.
            const double level = PowerDecibels(power[k]);
            if (level < -50)
                continue;
            ASSERT_NEAR(std::stod(rows[1 + k][1 + c]), level, 0.01) << "bin " << k;
            ++compared;
        }
        EXPECT_GE(compared, 8u);
    }

    // sysfs refuses new files: an error box that names the file.
    const std::string refused = "/sys/vantor-spectrum-test.csv";
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(refused));
    dialogs.Answer(wxID_OK);
    ASSERT_TRUE(Click(window->saveButton));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].message.find("\"" + refused + "\""), std::string::npos)
        << dialogs.shown[1].message;
}

// Linear averaging over four sweeps takes each sweep once: the window shows
// the mean of the spectra of the sweeps it saw. The Reset button, a setting
// that changes the picture and another time base each start it again.
TEST_F(Spectrum, AveragingOverSweepsAndItsResets) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=3", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_TRUE(Choose(window->averagingChoice, static_cast<int>(Averaging::Linear)));
    ASSERT_TRUE(Type(window->averagingSweeps, 4));
    const SpectrumAverage& average = window->inputs[0].average;
    SpectrumAnalyser analyser;
    std::vector<double> sum;
    for (int sweep = 1; sweep <= 4; ++sweep) {
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
        std::vector<double> power;
        ASSERT_TRUE(analyser.Compute(frame->lastSweep.volts[0], SpectrumSettings{}, power));
        sum.resize(power.size(), 0.0);
        for (std::size_t k = 0; k < power.size(); ++k)
            sum[k] += power[k];
        ASSERT_EQ(average.Count(), sweep);
        for (std::size_t k = 0; k < sum.size(); k += 37)
            ASSERT_NEAR(average.Result()[k] / (sum[k] / sweep), 1.0, 1e-9)
                << "bin " << k << ", sweep " << sweep;
    }
    EXPECT_NE(window->info->GetLabel().Find("4 of 4 sweeps averaged"), wxNOT_FOUND)
        << window->info->GetLabel();

    ASSERT_TRUE(Click(window->resetButton));
    EXPECT_EQ(average.Count(), 0);
    EXPECT_EQ(MarkerCell(1, 0, 2), kNone);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(average.Count(), 1);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(average.Count(), 2);

    // A new sensitivity restarts the sweep, and the average with the next.
    const unsigned changes = frame->dManager->pictureChanges;
    DragThumb(frame->icPanels[0]->zSlider->slider, {45});
    ASSERT_NE(frame->dManager->pictureChanges, changes);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(average.Count(), 1);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(average.Count(), 2);
    // So does another time base, which a stopped scope takes without one.
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    EXPECT_EQ(average.Count(), 1);
    // And another window function, from the last sweep.
    ASSERT_TRUE(Choose(window->windowChoice, static_cast<int>(WindowFunction::BlackmanHarris)));
    EXPECT_EQ(average.Count(), 1);
    EXPECT_EQ(window->Shape().window, WindowFunction::BlackmanHarris);
}

// A closed window computes nothing: the main window's last sweep is no longer
// taken. Spectra belong to inputs that are on and an instrument that is
// there.
TEST_F(Spectrum, WindowClosedInputsOffAndAnInstrumentGone) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=2", {1, 3}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    window->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return SpectrumOf(frame) == nullptr; }));
    const std::vector<double> taken = frame->lastSweep.volts[0];
    for (int sweep = 0; sweep < 2; ++sweep) {
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
    }
    EXPECT_EQ(frame->lastSweep.volts[0], taken) << "a sweep was taken with no window to read it";

    ASSERT_TRUE(RunMenu(frame, Vantor_Spectrum));
    window = SpectrumOf(frame);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    // The sine's one marker, and a row for input 3's noise, which has none.
    EXPECT_EQ(window->markerTable->GetItemCount(), 2);
    EXPECT_EQ(window->distortionTable->GetItemCount(), 2);
    EXPECT_EQ(MarkerCell(1, 0, 2), "1.000 kHz");
    EXPECT_EQ(MarkerCell(3, 0, 2), kNone);

    ASSERT_TRUE(Click(frame->icPanels[0]->ooButton));
    EXPECT_EQ(window->markerTable->GetItemCount(), 1);
    EXPECT_EQ(window->distortionTable->GetItemCount(), 1);
    EXPECT_EQ(CsvRows(window->SpectrumCsv())[0], (std::vector<std::string>{"Frequency (Hz)", "Ch3 (dBV)"}));
    EXPECT_EQ(window->canvas->Picture().traces.size(), 1u);
    // Switched on again while stopped, it waits for a sweep of its own, also
    // when another window has the last sweep transformed again.
    ASSERT_TRUE(Click(frame->icPanels[0]->ooButton));
    EXPECT_EQ(MarkerCell(1, 0, 2), kNone);
    ASSERT_TRUE(Choose(window->windowChoice, static_cast<int>(WindowFunction::BlackmanHarris)));
    EXPECT_TRUE(window->inputs[0].average.Result().empty());
    EXPECT_FALSE(window->inputs[2].average.Result().empty());
    EXPECT_EQ(MarkerCell(1, 0, 2), kNone);

    ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
    ASSERT_EQ(vantor_sim::command("comm-error"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return !frame->rcPanel->continuousButton->IsEnabled(); })) << RecentCalls();
    EXPECT_EQ(window->markerTable->GetItemCount(), 0);
    EXPECT_EQ(window->SpectrumCsv(), "Frequency (Hz)\r\n");
    EXPECT_TRUE(window->canvas->Picture().traces.empty());
}

// The canvas read back, on either frequency axis: the graticule's frame at
// the plot's edges, its line at 20 kHz, and the sine's peak in input 1's
// colour where the scale puts it, in device pixels whatever the screen's
// scale.
TEST_F(Spectrum, CanvasDrawsTheSpectrumWhereItsScaleSays) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_TRUE(Choose(window->windowChoice, static_cast<int>(WindowFunction::FlatTop)));
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    SpectrumCanvas* canvas = window->canvas;
    const wxColour border(160, 160, 160);
    const wxColour grid(84, 84, 84);
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis ? "logarithmic" : "linear");
        ASSERT_TRUE(Choose(window->axisChoice, axis));
        const Frame f(canvas, canvas->context, canvas->graphWidth(), canvas->graphHeight());
        ASSERT_EQ(f.w, static_cast<int>(canvas->GetSize().x * canvas->GetContentScaleFactor()));
        const int middleY = static_cast<int>((canvas->plotTop + canvas->plotBottom) / 2);
        const int middleX = static_cast<int>((canvas->plotLeft + canvas->plotRight) / 2);
        EXPECT_TRUE(f.ColumnNearIs(canvas->plotRight, middleY, border));
        EXPECT_TRUE(f.ColumnNearIs(canvas->plotLeft, middleY, border));
        EXPECT_TRUE(f.RowNearIs(canvas->plotBottom, middleX, border));
        EXPECT_GT(canvas->plotRight - canvas->plotLeft, f.w * 0.8);
        EXPECT_TRUE(f.ColumnNearIs(std::round(canvas->FrequencyToX(20000)),
                                   static_cast<int>(canvas->plotTop) + 5, grid));

        double hz = 0.0;
        double level = 0.0;
        ASSERT_TRUE(window->Marker(0, 0, &hz, &level));
        const int x = static_cast<int>(std::lround(canvas->FrequencyToX(hz)));
        const int y = static_cast<int>(std::lround(canvas->LevelToY(level)));
        // At the point and below it: the marker's triangle, in the same
        // colour, points at it from half its width above.
        bool peak = false;
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -1; dy <= 4; ++dy)
                peak = peak || f.At(x + dx, y + dy) == frame->chColors[0];
        }
        EXPECT_TRUE(peak) << "no input 1 at (" << x << ", " << y << ")";
    }
}

// A drag of marker 1 with real X events puts it on the bin under the
// pointer, and marker 2 takes the peak; Peaks puts it back. The wheel over
// the plot narrows its range about the level under the pointer, and a drag
// on it moves its top; the fields follow both.
TEST_F(Spectrum, MarkersAndScaleWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=4", {1}));
    Analog(1, 5000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_TRUE(PumpUntilIdle());
    SpectrumCanvas* canvas = window->canvas;
    ASSERT_TRUE(Repainted(canvas));
    const double scale = canvas->GetContentScaleFactor();
    // X counts device pixels; the toolkit's window positions are logical ones.
    auto onScreen = [&](double x, double y) {
        const wxPoint logical = canvas->ClientToScreen(
            wxPoint(static_cast<int>(std::lround(x / scale)), static_cast<int>(std::lround(y / scale))));
        return wxPoint(static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale));
    };
    double markX = 0.0;
    double markY = 0.0;
    ASSERT_EQ(canvas->Picture().marks[0].number, 1);
    ASSERT_TRUE(canvas->MarkAt(0, &markX, &markY));
    const double binHz = window->Shape().binHz;
    XInput pointer;
    ASSERT_TRUE(pointer.IsOpen());

    const wxPoint start = onScreen(markX, markY);
    const int dragged = 80;  // device pixels
    pointer.MoveTo(start);
    pointer.Press(1);
    ASSERT_TRUE(PumpUntil([&] { return canvas->HasCapture(); })) << "the press took the marker";
    for (int step = 1; step <= 4; ++step) {
        const long was = window->inputs[0].markerBin[0];
        pointer.MoveTo(wxPoint(start.x + dragged * step / 4, start.y));
        ASSERT_TRUE(PumpUntil([&] { return window->inputs[0].markerBin[0] > was; })) << "step " << step;
    }
    const long wanted = std::lround(
        (5000 + dragged * (canvas->Picture().bins - 1) * binHz / (canvas->plotRight - canvas->plotLeft)) /
        binHz);
    ASSERT_TRUE(PumpUntil([&] { return std::labs(window->inputs[0].markerBin[0] - wanted) <= 1; }))
        << window->inputs[0].markerBin[0] << " for " << wanted;
    pointer.Release(1);
    ASSERT_TRUE(PumpUntil([&] { return !canvas->HasCapture(); }));
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    const long bin = window->inputs[0].markerBin[0];
    double hz = 0.0;
    double level = 0.0;
    ASSERT_TRUE(window->Marker(0, 0, &hz, &level));
    EXPECT_DOUBLE_EQ(hz, bin * binHz);
    EXPECT_DOUBLE_EQ(level, PowerDecibels(window->inputs[0].average.Result()[bin]));
    EXPECT_EQ(MarkerCell(1, 0, 1), "M1, moved");
    ASSERT_TRUE(window->Marker(0, 1, &hz, &level));
    EXPECT_NEAR(hz, 5000, binHz / 10) << "marker 2 took the peak";
    ASSERT_TRUE(Click(window->peaksButton));
    ASSERT_TRUE(window->Marker(0, 0, &hz, &level));
    EXPECT_NEAR(hz, 5000, binHz / 10);
    EXPECT_EQ(MarkerCell(1, 0, 1), "M1");

    // The wheel a notch up, a quarter of the way down the plot.
    const SpectrumScale before = canvas->Scale();
    const double height = canvas->plotBottom - canvas->plotTop;
    const double emptyX = canvas->plotLeft + (canvas->plotRight - canvas->plotLeft) * 0.9;
    const double quarterY = std::round(canvas->plotTop + height / 4);
    const double fraction = (quarterY - canvas->plotTop) / height;
    pointer.MoveTo(onScreen(emptyX, quarterY));
    pointer.Click(4);
    ASSERT_TRUE(PumpUntil([&] { return canvas->Scale().range != before.range; }));
    const SpectrumScale wheeled = canvas->Scale();
    EXPECT_NEAR(wheeled.range, before.range / 1.25, 1e-9);
    EXPECT_NEAR(wheeled.top - fraction * wheeled.range, before.top - fraction * before.range, 1e-9)
        << "the level under the pointer stays";
    EXPECT_NEAR(window->rangeField->GetValue(), wheeled.range, 0.05);
    EXPECT_NEAR(window->topField->GetValue(), wheeled.top, 0.05);

    // A drag down of a fifth of the plot: levels a fifth of the range higher.
    const int down = static_cast<int>(height / 5);
    const wxPoint from = onScreen(emptyX, quarterY);
    pointer.Press(1);
    ASSERT_TRUE(PumpUntil([&] { return canvas->HasCapture(); }));
    pointer.MoveTo(wxPoint(from.x, from.y + down));
    ASSERT_TRUE(PumpUntil([&] { return canvas->Scale().top != wheeled.top; }));
    ASSERT_TRUE(PumpUntil([&] {
        return std::fabs(canvas->Scale().top - (wheeled.top + down * wheeled.range / height)) < 1e-9;
    })) << canvas->Scale().top;
    pointer.Release(1);
    ASSERT_TRUE(PumpUntil([&] { return !canvas->HasCapture(); }));
    EXPECT_NEAR(window->topField->GetValue(), canvas->Scale().top, 0.05);
    EXPECT_DOUBLE_EQ(canvas->Scale().range, wheeled.range);
}

namespace {

/// numpy's least-squares fit of a tone near `nearHz` and its harmonics to
/// `volts`: the fundamental's mean square, the harmonics', the residual's.
struct NumpyFit {
    double fundamental = 0.0;
    double harmonics = 0.0;
    double residual = 0.0;
};

NumpyFit FitWithNumpy(const std::vector<double>& volts, double sampleHz, double nearHz) {
    const TempFolder temp;
    std::string text = std::to_string(sampleHz) + " " + std::to_string(nearHz) + "\n";
    char number[32];
    for (double v : volts) {
        std::snprintf(number, sizeof number, "%.17g ", v);
        text += number;
    }
    WriteFile(temp.path / "sweep.txt", text + "\n");
    const std::string output = CommandOutput(std::string(VANTOR_PYTHON) + " " + VANTOR_TONE_FIT_REFERENCE +
                                             " < " + (temp.path / "sweep.txt").string());
    NumpyFit fit;
    double hz = 0.0;
    double largest = 0.0;
    EXPECT_EQ(std::sscanf(output.c_str(), "%lf %lf %lf %lf %lf", &hz, &fit.fundamental, &fit.harmonics,
                          &largest, &fit.residual),
              5)
        << output;
    return fit;
}

}  // namespace

// A1's 2 V sine half a bin off (1041.67 Hz at 1 ms/div, 12.5 bins) on the
// instrument's noise: through every window the figures are the same and
// numpy's least-squares fit of the sweep's samples (SNR 56.6 dB, where the
// main lobe's bins alone read 32.8 dB through Hann), the window says how
// they are made, and no skirt of the tone is marked.
TEST_F(Spectrum, FiguresAreAFitOfTheSweepThroughEveryWindow) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=11", {1}));
    const double toneHz = 12.5 * 1e6 / (5.0 * 2400);
    Analog(1, toneHz, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const double sampleHz = window->Shape().binHz * static_cast<double>(window->Shape().samples);
    const NumpyFit numpy = FitWithNumpy(frame->lastSweep.volts[0], sampleHz, toneHz);
    const double snr = PowerDecibels(numpy.fundamental / numpy.residual);
    const double sinad = PowerDecibels(numpy.fundamental / (numpy.residual + numpy.harmonics));
    EXPECT_NEAR(snr, 20 * std::log10(std::sqrt(2.0) / std::sqrt(kNoise * kNoise + kStep * kStep / 12)), 1.0);
    EXPECT_NE(window->figuresNote->GetLabel().Find("least-squares fit"), wxNOT_FOUND);
    for (std::size_t w = 0; w < kWindowFunctions; ++w) {
        SCOPED_TRACE(WindowFunctionName(static_cast<WindowFunction>(w)));
        ASSERT_TRUE(Choose(window->windowChoice, static_cast<int>(w)));
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
        const DistortionFigures& f = window->inputs[0].distortion;
        ASSERT_TRUE(f.snr.valid && f.sinad.valid && f.thd.valid && f.enob.valid && f.sfdr.valid);
        EXPECT_NEAR(f.snr.value, snr, 0.05);
        EXPECT_NEAR(f.sinad.value, sinad, 0.05);
        EXPECT_NEAR(f.thd.value, std::sqrt(numpy.harmonics / numpy.fundamental), 2e-5);
        EXPECT_NEAR(std::stod(DistortionCell(1, 2)), f.snr.value, 0.005);
        // The noise's largest bin, not a skirt: SFDR well above the SNR.
        EXPECT_GT(f.sfdr.value, snr + 10);
        double hz = 0.0;
        double level = 0.0;
        for (std::size_t m = 0; m < kMarkers; ++m) {
            if (!window->Marker(0, m, &hz, &level))
                continue;
            const double harmonic = hz / toneHz;
            EXPECT_NEAR(harmonic, std::round(harmonic), 0.1) << "M" << m + 1 << " at " << hz << " Hz";
        }
    }
}

// While averaging, the figures are fitted to the last sweep averaged. The
// main window's last sweep taken anew while stopped (the decoders window
// opened on a sweep no longer the one averaged) leaves them as they were:
// they never pair that sweep with the spectrum of another.
TEST_F(Spectrum, FiguresStayThoseOfTheLastSweepAveraged) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=11", {1}));
    const double toneHz = 12.5 * 1e6 / (5.0 * 2400);
    Analog(1, toneHz, 2.0, SINE_WAVE);
    ASSERT_TRUE(Choose(window->averagingChoice, 1));
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const DistortionFigures before = window->inputs[0].distortion;
    ASSERT_TRUE(before.snr.valid && before.thd.valid);
    const std::string shownSnr = DistortionCell(1, 2);

    // The canvas's list as long as the sweep's, of a tone three times as high.
    plotDataList& list = frame->graphPanel->newTraceData[0];
    const std::size_t samples = frame->lastSweep.volts[0].size();
    const double sampleHz = window->Shape().binHz * static_cast<double>(window->Shape().samples);
    list.clear();
    for (std::size_t i = 0; i < samples; ++i)
        list.emplace_back(i / (samples - 1.0), 0.5 * std::sin(2 * M_PI * 3 * toneHz * i / sampleHz));
    ASSERT_TRUE(RunMenu(frame, Vantor_Decoders));
    ASSERT_NEAR(frame->lastSweep.volts[0][1], 0.5 * std::sin(2 * M_PI * 3 * toneHz / sampleHz), 1e-12);
    ASSERT_TRUE(Choose(window->unitChoice, 1));
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    const DistortionFigures& after = window->inputs[0].distortion;
    EXPECT_EQ(after.snr.value, before.snr.value);
    EXPECT_EQ(after.thd.value, before.thd.value);
    EXPECT_EQ(after.sinad.value, before.sinad.value);
    EXPECT_EQ(DistortionCell(1, 2), shownSnr);
}

// Figures that cannot be made say why, under the table and in what Ctrl+C
// on it copies: A1's 12 kHz sine at 5 ms/div, above a quarter of the 40 kHz
// sample rate, has no harmonic below Nyquist; a 50 Hz one lies three bins
// from DC, too near for Hann to tell it from DC.
TEST_F(Spectrum, FiguresThatCannotBeMadeSayWhy) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=12", {1}));
    struct Case {
        double hz;
        const char* note;
        const char* copied;
    };
    for (const Case& c :
         {Case{12000, "Ch1 THD: no harmonic below Nyquist", "\xe2\x80\x94 (no harmonic below Nyquist)"},
          Case{50, "Ch1 THD, SNR, SINAD, ENOB: fundamental too near DC for this window",
               "\xe2\x80\x94 (fundamental too near DC for this window)"}}) {
        SCOPED_TRACE(c.hz);
        Analog(1, c.hz, 2.0, SINE_WAVE);
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
        EXPECT_EQ(DistortionCell(1, 1), kNone);
        const std::string note = window->figuresNote->GetLabel().utf8_string();
        EXPECT_NE(note.find(c.note), std::string::npos) << note;

        window->distortionTable->SetFocus();
        ASSERT_TRUE(PumpUntil([&] {
            const wxWindow* focus = wxWindow::FindFocus();
            return focus &&
                   (focus == window->distortionTable || focus->GetParent() == window->distortionTable);
        }));
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'C';
        key.m_controlDown = true;
        key.SetEventObject(window->distortionTable);
        window->distortionTable->GetEventHandler()->ProcessEvent(key);
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTextDataObject copied;
        EXPECT_TRUE(wxTheClipboard->GetData(copied));
        wxTheClipboard->Close();
        const std::string text = copied.GetText().utf8_string();
        EXPECT_EQ(text, window->FiguresText());
        EXPECT_EQ(Split(text, '\n')[0], "Input\tTHD\tSNR\tSINAD\tSFDR\tENOB");
        EXPECT_NE(text.find(c.copied), std::string::npos) << text;
    }
}

// Four inputs: A1's sine, A2's triangle, P1's pulses and P2 off. Markers
// only on peaks that stand out of the noise by the prominence shown (input
// 4 has none, and fewer of the pulses' harmonics stand 60 dB out), and the
// marker table tall enough to show its rows, up to ten.
TEST_F(Spectrum, MarkersStandOutOfTheNoiseAndTheTableShowsThem) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=13", {1, 2, 3, 4}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    Analog(2, 700, 1.0, TRIANGLE_WAVE);
    Pulse(300, 30);
    Vantor_set_PX_on(Vantor, 2, false);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    EXPECT_DOUBLE_EQ(window->prominenceField->GetValue(), kDefaultProminenceDb);
    auto markers = [&](int input) {
        int count = 0;
        double hz = 0.0;
        double level = 0.0;
        for (std::size_t m = 0; m < kMarkers; ++m)
            count += window->Marker(input, m, &hz, &level) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(markers(2), 5);
    EXPECT_EQ(markers(3), 0);
    EXPECT_EQ(MarkerCell(4, 0, 1), kNone);
    const int rows = window->markerTable->GetItemCount();
    EXPECT_EQ(rows, markers(0) + markers(1) + markers(2) + 1);
    ASSERT_TRUE(PumpUntilIdle());
    const int shown = std::min(rows, 10);
    const wxRect last = window->markerTable->GetItemRect(window->markerTable->RowToItem(shown - 1));
    EXPECT_GT(last.height, 0);
    EXPECT_LE(last.GetBottom(), window->markerTable->GetClientSize().y) << rows << " rows";

    const int before = markers(2);
    ASSERT_TRUE(Type(window->prominenceField, 60.0));
    EXPECT_LT(markers(2), before);
    EXPECT_GT(markers(2), 0);
}
