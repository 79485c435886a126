// The measurements window on the simulated instrument's known signals: the
// readings of real sweeps, their statistics and resets, the cursors dragged
// with real X events, and the canvas left as it was while they are off.
#include <wx/clipbrd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "dataManager.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"
#include "sliderEvents.h"
#include "xInput.h"

namespace fs = std::filesystem;

namespace {

const wxColour kCursorColour(214, 122, 255);
constexpr int kOneMsPerDiv = 10;
constexpr int kFiveMsPerDiv = 8;
constexpr double kNoise = 0.002;           // the instrument's default, volts rms
const std::string kNone = "\xe2\x80\x94";  // no reading

class Measurements : public AppTest {
protected:
    /// Connected and stopped, only `input` on, the window open.
    void Open(const std::string& sim, int input) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        // The pulse outputs' start settings go out on the panel's first tick;
        // a test that sets them on the instrument itself must come after it.
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({input});
        ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
        window = MeasurementsOf(frame);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
    }

    /// One complete single sweep at the time base `index`; the window has
    /// measured it once it returns.
    void TakeSweep(int index) {
        SetTimeBase(index);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        // The table shows twice a second at most.
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    }

    const Readings& ReadingsOf(int input) const { return window->inputs[input - 1].readings; }

    /// The cursor table's value in `row`.
    std::string Readout(unsigned row) const {
        return window->cursorTable->GetTextValue(row, 1).utf8_string();
    }

    /// The table's text for the reading `q` of `input`, column `column`.
    std::string Cell(int input, Quantity q, unsigned column) const {
        unsigned row = 0;
        for (int c = 1; c < input; ++c)
            row += window->inputs[c - 1].on ? kQuantities : 0;
        return window->table->GetTextValue(row + static_cast<unsigned>(q), column).utf8_string();
    }

    MeasurementsWindow* window = nullptr;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + 1)
        parts.push_back(text.substr(at, next - at));
    parts.push_back(text.substr(at));
    return parts;
}

/// What the window shows of `input` (numbered from 1) in the table, in Copy
/// and in Save...: its rows in each, and whether any of them holds a number.
struct Shown {
    std::size_t tableRows = 0;
    std::size_t csvRows = 0;
    bool numbers = false;
};

Shown ShownOf(const MeasurementsWindow* window, int input) {
    const std::string name = "Ch" + std::to_string(input);
    Shown shown;
    for (const std::string& line : Split(window->TableText('\t'), '\n')) {
        const std::vector<std::string> cells = Split(line, '\t');
        if (cells[0].compare(0, name.size(), name) != 0)
            continue;
        ++shown.tableRows;
        // Value to standard deviation, then the count.
        for (std::size_t c = 2; c < 8; ++c)
            shown.numbers = shown.numbers || cells[c] != kNone;
        shown.numbers = shown.numbers || cells[8] != "0";
    }
    for (const std::string& line : Split(window->TableCsv(), '\n')) {
        const std::vector<std::string> fields = Split(line, ',');
        if (fields[0] != name)
            continue;
        ++shown.csvRows;
        for (std::size_t f = 3; f < 9; ++f)
            shown.numbers = shown.numbers || !fields[f].empty();
        shown.numbers = shown.numbers || fields[9] != "0";
    }
    return shown;
}

/// Analog output `n` on with a waveform.
void Analog(int n, double hz, double volts, WaveType wave) {
    Vantor_set_AX_frequency_in_hz(Vantor, n, hz);
    Vantor_set_AX_amplitude(Vantor, n, volts);
    Vantor_set_AX_wave_type(Vantor, n, wave);
    Vantor_set_AX_unipolar(Vantor, n, false);
    Vantor_set_AX_on(Vantor, n, true);
}

}  // namespace

// A1's 1 kHz, 2 V bipolar sine at 1 ms/div, without noise and with the
// instrument's seeded noise: the peak-to-peak, RMS and frequency within their
// stated uncertainty (the extremes also within the noise's peaks).
TEST_F(Measurements, SineFromA1) {
    for (const std::string sim : {"noise=0", "seed=7"}) {
        SCOPED_TRACE(sim);
        ASSERT_NO_FATAL_FAILURE(Open(sim, 1));
        Analog(1, 1000, 2.0, SINE_WAVE);
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
        const Readings& r = ReadingsOf(1);
        const double noisePeaks = sim == "noise=0" ? 0.0 : 2 * 5 * kNoise;
        const Reading& pp = ReadingOf(r, Quantity::PeakToPeak);
        const Reading& rms = ReadingOf(r, Quantity::Rms);
        const Reading& hz = ReadingOf(r, Quantity::Frequency);
        ASSERT_TRUE(pp.valid && rms.valid && hz.valid);
        // Expanded at k = 2 from each extreme's converter step.
        EXPECT_DOUBLE_EQ(pp.uncertainty, 2 * (10.0 / 4096) / std::sqrt(3.0));
        EXPECT_NEAR(pp.value, 4.0, pp.uncertainty + noisePeaks);
        EXPECT_GE(pp.value, 4.0 - pp.uncertainty);
        EXPECT_NEAR(rms.value, std::sqrt(2.0), rms.uncertainty);
        EXPECT_NEAR(hz.value, 1000.0, hz.uncertainty);
        EXPECT_FALSE(window->inputs[0].clipped);
        EXPECT_EQ(Cell(1, Quantity::Rms, 2), FormatSI(rms.value, "V"));
        EXPECT_EQ(Cell(1, Quantity::Frequency, 3), "\xc2\xb1 " + FormatSI(hz.uncertainty, "Hz"));
        EXPECT_EQ(Cell(1, Quantity::Frequency, 8), "1");
        ASSERT_TRUE(CloseWindow());
    }
}

// P1 at 100 Hz and 30 % on input 3, and A1's 100 Hz triangle on input 1, at
// 5 ms/div; input 2 sees A2 switched off.
TEST_F(Measurements, PulseTriangleAndFlatInput) {
    for (const std::string sim : {"noise=0", "seed=11"}) {
        SCOPED_TRACE(sim);
        ASSERT_NO_FATAL_FAILURE(Open(sim, 3));
        Vantor_set_P1_P2_frequencies_in_hz(Vantor, 100, 100);
        Vantor_set_P1_P2_duty_percentages(Vantor, 30, 50);
        Vantor_set_PX_on(Vantor, 1, true);
        Analog(1, 100, 2.0, TRIANGLE_WAVE);
        frame->icPanels[0]->TurnOn();
        frame->icPanels[1]->TurnOn();
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
        const double interval = frame->dManager->LastSweepTiming().intervalUs * 1e-6;
        ASSERT_GT(interval, 0);

        const Readings& pulse = ReadingsOf(3);
        ASSERT_TRUE(ReadingOf(pulse, Quantity::DutyCycle).valid);
        EXPECT_NEAR(ReadingOf(pulse, Quantity::DutyCycle).value, 30.0,
                    ReadingOf(pulse, Quantity::DutyCycle).uncertainty);
        EXPECT_NEAR(ReadingOf(pulse, Quantity::PositiveWidth).value, 3e-3, interval);
        EXPECT_NEAR(ReadingOf(pulse, Quantity::Top).value, 3.3,
                    ReadingOf(pulse, Quantity::Top).uncertainty + kNoise);

        // 10 to 90 % of the amplitude at the triangle's slope of 4 A f.
        const Readings& triangle = ReadingsOf(1);
        const Reading& rise = ReadingOf(triangle, Quantity::RiseTime);
        ASSERT_TRUE(rise.valid);
        const double slope = 4 * 2.0 * 100;
        EXPECT_NEAR(rise.value, 0.8 * ReadingOf(triangle, Quantity::Amplitude).value / slope,
                    rise.uncertainty);
        EXPECT_NEAR(ReadingOf(triangle, Quantity::FallTime).value, rise.value, rise.uncertainty);

        const Readings& flat = ReadingsOf(2);
        EXPECT_FALSE(ReadingOf(flat, Quantity::Frequency).valid);
        EXPECT_EQ(Cell(2, Quantity::Frequency, 2), "\xe2\x80\x94");
        EXPECT_EQ(Cell(2, Quantity::Frequency, 8), "0") << "left out of the statistics";
        EXPECT_EQ(Cell(2, Quantity::Mean, 8), "1");
        ASSERT_TRUE(CloseWindow());
    }
}

// A1's 20 kHz sine at 1 ms/div: ten samples a period put the samples on a
// few values, none of them a flat level; top and base are the extremes, and
// there is no overshoot, in every sweep, whatever phase it starts at.
TEST_F(Measurements, SineOfTenSamplesAPeriodHasNoFlatLevels) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=5", 1));
    Analog(1, 20000, 2.0, SINE_WAVE);
    for (int sweep = 0; sweep < 12; ++sweep) {
        SCOPED_TRACE(testing::Message() << "sweep " << sweep);
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
        ASSERT_DOUBLE_EQ(frame->dManager->LastSweepTiming().intervalUs, 5.0);
        const Readings& r = ReadingsOf(1);
        const Reading& top = ReadingOf(r, Quantity::Top);
        const Reading& base = ReadingOf(r, Quantity::Base);
        ASSERT_TRUE(top.valid && base.valid);
        EXPECT_NEAR(top.value, ReadingOf(r, Quantity::Maximum).value, top.uncertainty + 5 * kNoise);
        EXPECT_NEAR(base.value, ReadingOf(r, Quantity::Minimum).value, base.uncertainty + 5 * kNoise);
        EXPECT_LT(ReadingOf(r, Quantity::Overshoot).value, 1.0);
        EXPECT_EQ(Cell(1, Quantity::Top, 2), FormatSI(top.value, "V"));
    }
}

// P1 at 100 % duty holds input 3 at 3.3 V, here 0.2 V above the level: a
// constant has no AC part, and the table says so exactly.
TEST_F(Measurements, ConstantInputHasNoAcRms) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 3));
    frame->channelTabs[2]->SetLevel(-0.2);
    Vantor_set_P1_P2_duty_percentages(Vantor, 100, 50);
    Vantor_set_PX_on(Vantor, 1, true);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const Reading& acRms = ReadingOf(ReadingsOf(3), Quantity::AcRms);
    ASSERT_TRUE(acRms.valid);
    EXPECT_EQ(acRms.value, 0.0);
    EXPECT_EQ(Cell(3, Quantity::AcRms, 2), "0.000 V");
    EXPECT_NEAR(ReadingOf(ReadingsOf(3), Quantity::Mean).value, 3.3, 10.0 / 4096);
}

TEST_F(Measurements, ClippedInputIsMarkedAndGivesNoLevels) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 4.0, SINE_WAVE);
    // 500 mV/div sends gain 2: a ±2.5 V window for a ±4 V sine.
    InputControl* input = frame->icPanels[0];
    DragThumb(input->zSlider->slider, {35});
    ASSERT_EQ(input->Gain(), 2);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_TRUE(window->inputs[0].clipped);
    EXPECT_EQ(Cell(1, Quantity::Maximum, 0), "Ch1 (clipped)");
    EXPECT_EQ(Cell(1, Quantity::PeakToPeak, 2), "\xe2\x80\x94");
    EXPECT_TRUE(ReadingOf(ReadingsOf(1), Quantity::Frequency).valid) << "times survive the clipping";
}

// The statistics over a handful of sweeps against the readings of each; a
// reset by the button and by a change of sensitivity.
TEST_F(Measurements, StatisticsOverSweepsAndTheirResets) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=3", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    std::vector<double> rms;
    for (int sweep = 0; sweep < 4; ++sweep) {
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
        rms.push_back(ReadingOf(ReadingsOf(1), Quantity::Rms).value);
    }
    double mean = 0;
    for (double v : rms)
        mean += v / rms.size();
    double squares = 0;
    for (double v : rms)
        squares += (v - mean) * (v - mean);
    const RunningStatistics& s = window->inputs[0].statistics[static_cast<std::size_t>(Quantity::Rms)];
    EXPECT_EQ(s.count(), 4u);
    EXPECT_DOUBLE_EQ(s.min(), *std::min_element(rms.begin(), rms.end()));
    EXPECT_DOUBLE_EQ(s.max(), *std::max_element(rms.begin(), rms.end()));
    EXPECT_NEAR(s.mean(), mean, 1e-12);
    EXPECT_NEAR(s.stddev(), std::sqrt(squares / 3), 1e-12);
    EXPECT_GT(s.stddev(), 0) << "seeded noise differs from sweep to sweep";
    EXPECT_EQ(Cell(1, Quantity::Rms, 6), FormatSI(mean, "V"));
    EXPECT_EQ(Cell(1, Quantity::Rms, 8), "4");

    ASSERT_TRUE(Click(window->resetButton));
    EXPECT_EQ(s.count(), 0u);
    EXPECT_EQ(Cell(1, Quantity::Rms, 8), "0");
    EXPECT_EQ(Cell(1, Quantity::Rms, 4), "\xe2\x80\x94");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(s.count(), 2u);

    // A setting that changes the picture restarts the sweep: the statistics
    // start again with the next sweep.
    const unsigned changes = frame->dManager->pictureChanges;
    InputControl* input = frame->icPanels[0];
    DragThumb(input->zSlider->slider, {45});
    ASSERT_NE(frame->dManager->pictureChanges, changes);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(s.count(), 1u);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    EXPECT_EQ(s.count(), 2u);
    // So does another time base, which a stopped scope takes without one.
    DragThumb(frame->hcPanel->tSlider->slider, {10 * kFiveMsPerDiv});
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    EXPECT_EQ(s.count(), 1u);
}

TEST_F(Measurements, CopyAndSaveTheTable) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));

    ASSERT_TRUE(Click(window->copyButton));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    const std::string copied = text.GetText().utf8_string();
    EXPECT_EQ(copied, window->TableText('\t'));
    EXPECT_EQ(copied.substr(0, copied.find('\n')),
              "Input\tReading\tValue\t\xc2\xb1 (k=2)\tMin\tMax\tMean\tStd dev\tCount");
    EXPECT_NE(copied.find("Ch1\tRMS\t" + FormatSI(ReadingOf(ReadingsOf(1), Quantity::Rms).value, "V")),
              std::string::npos);

    const TempFolder temp;
    const fs::path& folder = temp.path;
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8((folder / "m.csv").string()));
        ASSERT_TRUE(Click(window->saveButton));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.shown[0].isFileDialog);
    }
    const std::string saved = ReadFile(folder / "m.csv");
    EXPECT_EQ(saved, window->TableCsv());
    EXPECT_EQ(saved.substr(0, saved.find('\r')),
              "Input,Reading,Unit,Value,Uncertainty (k=2),Min,Max,Mean,Std dev,Count,Clipped");
    EXPECT_NE(saved.find("Ch1,RMS,V,1.41"), std::string::npos) << saved;
    EXPECT_EQ(temp.Names(), std::vector<std::string>{"m.csv"}) << "no temporary file left";

    // sysfs refuses new files: an error box that names the file.
    {
        const std::string missing = "/sys/vantor-measurements-test.csv";
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(missing));
        dialogs.Answer(wxID_OK);
        ASSERT_TRUE(Click(window->saveButton));
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_NE(dialogs.shown[1].message.find("\"" + missing + "\""), std::string::npos)
            << dialogs.shown[1].message;
    }
}

// Readings belong to inputs that are on and an instrument that is there:
// switched off, even while stopped, an input shows no numbers in the table,
// in Copy or in Save..., and none come back when it is switched on again.
TEST_F(Measurements, InputsOffAndAnInstrumentGoneShowNoNumbers) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_TRUE(ShownOf(window, 1).numbers);

    ASSERT_TRUE(Click(frame->icPanels[0]->ooButton));
    EXPECT_EQ(ShownOf(window, 1).tableRows, 0u);
    EXPECT_EQ(ShownOf(window, 1).csvRows, 0u);
    ASSERT_TRUE(Click(frame->icPanels[1]->ooButton));
    const Shown second = ShownOf(window, 2);
    EXPECT_EQ(second.tableRows, kQuantities) << "listed as soon as it is on";
    EXPECT_EQ(second.csvRows, kQuantities);
    EXPECT_FALSE(second.numbers) << "nothing measured of it yet";

    ASSERT_TRUE(Click(frame->icPanels[1]->ooButton));
    EXPECT_EQ(window->TableText('\t').find('\n'), window->TableText('\t').size() - 1) << "the titles alone";
    EXPECT_EQ(Split(window->TableCsv(), '\n').size(), 2u) << "the titles alone";

    ASSERT_TRUE(Click(frame->icPanels[0]->ooButton));
    EXPECT_EQ(ShownOf(window, 1).tableRows, kQuantities);
    EXPECT_FALSE(ShownOf(window, 1).numbers) << "the readings of before it was off";

    // The instrument lost in the middle of continuous sweeps.
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_TRUE(ShownOf(window, 1).numbers);
    ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
    ASSERT_EQ(vantor_sim::command("comm-error"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return !frame->rcPanel->continuousButton->IsEnabled(); })) << RecentCalls();
    EXPECT_EQ(ShownOf(window, 1).tableRows, 0u);
    EXPECT_EQ(ShownOf(window, 1).csvRows, 0u);
}

// The readouts of the trace at the time cursors read it where the cursor
// crosses it as drawn, to the last sample at the graph's right edge; in X-Y,
// where no cursor is drawn, nothing.
TEST_F(Measurements, CursorReadoutsReadTheTraceAsDrawnAndNothingInXY) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    window->SetCursorsOn(true);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(12));
    VantorGraphGL* canvas = frame->graphPanel;
    std::vector<double> volts;
    canvas->newTraceData[0].copy_volts(volts);
    const std::size_t n = volts.size();
    ASSERT_EQ(n % 2, 0u);
    const double span = VantorGraphGL::ScreenSeconds();
    struct Case {
        double fraction;  ///< of the graph's width
        double volts;     ///< the trace there
    };
    for (const Case& c : {Case{0.0, volts.front()}, Case{0.5, (volts[n / 2 - 1] + volts[n / 2]) / 2},
                          Case{1.0, volts.back()}}) {
        SCOPED_TRACE(c.fraction);
        canvas->cursors.seconds[1] = c.fraction * span;
        wxCommandEvent moved(VANTOR_CURSORS_MOVED, canvas->GetId());
        canvas->ProcessWindowEvent(moved);
        EXPECT_EQ(Readout(8), FormatSI(c.volts, "V"));
    }

    ASSERT_TRUE(Click(frame->hcPanel->xyButton));
    for (unsigned row = 0; row < 9; ++row)
        EXPECT_EQ(Readout(row), kNone) << "row " << row;
    ASSERT_TRUE(Click(frame->hcPanel->ytButton));
    EXPECT_EQ(Readout(1), FormatSI(span, "s"));
    EXPECT_EQ(Readout(8), FormatSI(volts.back(), "V"));
}

// With the cursors off the canvas draws what it draws without the window;
// with them on, lines of their own colour; the same as before once off again.
TEST_F(Measurements, CanvasUnchangedWhileCursorsAreOff) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    VantorGraphGL* canvas = frame->graphPanel;
    const wxColour cursorColour = kCursorColour;
    auto count = [&](const Frame& f) {
        int n = 0;
        for (int y = 0; y < f.h; ++y) {
            for (int x = 0; x < f.w; ++x)
                n += f.At(x, y) == cursorColour;
        }
        return n;
    };

    window->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return MeasurementsOf(frame) == nullptr; }));
    const Frame closed(canvas);
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    window = MeasurementsOf(frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Frame(canvas).pixels, closed.pixels) << "the window open, cursors off";

    window->SetCursorsOn(true);
    const Frame on(canvas);
    EXPECT_GT(count(on), on.h) << "two time cursors, each the whole height";
    EXPECT_EQ(count(closed), 0);

    window->SetCursorsOn(false);
    EXPECT_EQ(Frame(canvas).pixels, closed.pixels) << "cursors off again";
    window->SetCursorsOn(true);
    window->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return MeasurementsOf(frame) == nullptr; }));
    EXPECT_FALSE(canvas->cursors.on) << "closing the window takes the cursors away";
    EXPECT_EQ(Frame(canvas).pixels, closed.pixels);
}

// A drag of the first time cursor with real X events moves Δt by the
// distance dragged; the cursors stay in seconds when the time base changes.
TEST_F(Measurements, CursorDragWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", 1));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    window->SetCursorsOn(true);
    // Where the screen has no room beside the main window the measurements
    // window covers part of the graph: out of the pointer's way.
    window->Move(frame->GetScreenRect().GetRight() + 1, frame->GetScreenRect().GetTop());
    ASSERT_TRUE(PumpUntilIdle());
    VantorGraphGL* canvas = frame->graphPanel;
    const Frame drawn(canvas);  // the geometry the cursors are placed on
    const double scale = canvas->GetContentScaleFactor();
    const TraceCursors before = canvas->ClampedCursors();
    const double span = VantorGraphGL::ScreenSeconds();
    ASSERT_DOUBLE_EQ(span, 12e-3);
    EXPECT_DOUBLE_EQ(before.seconds[0], 2.4e-3);
    auto readout = [&](unsigned row) { return window->cursorTable->GetTextValue(row, 1).utf8_string(); };
    EXPECT_EQ(readout(2), FormatSI(7.2e-3, "s"));

    const double xDevice = canvas->left + before.seconds[0] / span * canvas->width;
    // X counts device pixels; the toolkit's window positions are logical ones.
    const wxPoint logical =
        canvas->ClientToScreen(wxPoint(static_cast<int>(std::lround(xDevice / scale)),
                                       static_cast<int>((canvas->ymid + canvas->rowHeight) / scale)));
    const wxPoint start(static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale));
    const int dragged = 60;  // device pixels
    XInput pointer;
    ASSERT_TRUE(pointer.IsOpen());
    pointer.MoveTo(start);
    pointer.Press(1);
    ASSERT_TRUE(PumpUntil([&] { return canvas->HasCapture(); })) << "the press took the cursor";
    for (int step = 1; step <= 3; ++step) {
        const double was = canvas->cursors.seconds[0];
        pointer.MoveTo(wxPoint(start.x + dragged * step / 3, start.y));
        ASSERT_TRUE(PumpUntil([&] { return canvas->cursors.seconds[0] > was; })) << "step " << step;
    }
    pointer.Release(1);
    ASSERT_TRUE(PumpUntil([&] { return !canvas->HasCapture(); }));

    const TraceCursors after = canvas->ClampedCursors();
    const double perPixel = span / canvas->width;
    // The press lands within a logical pixel of the line.
    EXPECT_NEAR(after.seconds[0] - before.seconds[0], dragged * perPixel, 1.5 * scale * perPixel);
    EXPECT_DOUBLE_EQ(after.seconds[1], before.seconds[1]);
    EXPECT_EQ(readout(0), FormatSI(after.seconds[0], "s"));
    EXPECT_EQ(readout(2), FormatSI(after.seconds[1] - after.seconds[0], "s"));
    EXPECT_EQ(readout(3), FormatSI(1 / (after.seconds[1] - after.seconds[0]), "Hz"));
    std::vector<double> volts;
    canvas->newTraceData[0].copy_volts(volts);
    // The sweep's first to last sample span the graph's width.
    const double position = after.seconds[0] / span * static_cast<double>(volts.size() - 1);
    const std::size_t i = static_cast<std::size_t>(position);
    const double v = volts[i] + (volts[i + 1] - volts[i]) * (position - static_cast<double>(i));
    EXPECT_EQ(readout(7), FormatSI(v, "V")) << "the trace read at t1";

    // Moving the mouse with no button held moves nothing.
    {
        MotionWatch watch(canvas);
        const wxPoint away(start.x + 150, start.y);
        pointer.MoveTo(away);
        // X counts device pixels, the toolkit's events logical ones.
        const wxPoint logicalAway(static_cast<int>(std::lround(away.x / scale)),
                                  static_cast<int>(std::lround(away.y / scale)));
        ASSERT_TRUE(PumpUntil([&] { return watch.last == logicalAway; })) << "the canvas never saw the move";
    }
    EXPECT_DOUBLE_EQ(canvas->ClampedCursors().seconds[0], after.seconds[0]);

    // Stopped, the scope takes no sweep at a new time base: the cursors,
    // unclamped at 2 ms/div, alone make the canvas draw again.
    {
        PaintCounter counter(canvas);
        SetTimeBase(9);
        EXPECT_TRUE(PumpUntil([&] { return counter.paints > 0; }))
            << "the cursors stayed where 1 ms/div put them";
    }
    EXPECT_DOUBLE_EQ(canvas->ClampedCursors().seconds[1], before.seconds[1]);
    // 200 μs/div shows 2.4 ms: the cursors are held at its edge, and come
    // back to where they were at 1 ms/div.
    SetTimeBase(12);
    EXPECT_DOUBLE_EQ(canvas->ClampedCursors().seconds[1], 2.4e-3);
    SetTimeBase(kOneMsPerDiv);
    EXPECT_DOUBLE_EQ(canvas->ClampedCursors().seconds[1], before.seconds[1]);
}
