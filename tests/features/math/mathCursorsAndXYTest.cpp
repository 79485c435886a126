// The math traces in the cursors' readouts and on either axis of the X-Y
// display, on the simulated instrument's known sine.
#include <wx/choice.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "common/controlActions.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements.h"
#include "measurements/measurementsWindow.h"
#include "runControl.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOneMsPerDiv = 10;
constexpr double kHz = 1000.0;
constexpr double kAmplitude = 2.0;
constexpr double kPi = 3.14159265358979323846;
const std::string kNone = "\xe2\x80\x94";
/// The cursor table's rows before the math traces'.
constexpr unsigned kInputRows = 9;

/// Typed into the field and entered.
void TypeAndReturn(wxTextCtrl* field, const std::string& text) {
    field->SetValue(wxString::FromUTF8(text));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(enter);
}

/// A readout as the window shows it ("12.57 kV/s") in `unit`; NaN for no
/// reading or another unit.
double ReadoutIn(const std::string& text, const std::string& unit) {
    if (text == kNone)
        return NAN;
    std::size_t used = 0;
    const double mantissa = std::stod(text, &used);
    const std::string rest = text.substr(used + 1);
    if (rest == unit)
        return mantissa;
    const std::pair<const char*, double> prefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"\xc2\xb5", 1e-6},
                                                       {"m", 1e-3},  {"k", 1e3},  {"M", 1e6}};
    for (const auto& [prefix, scale] : prefixes) {
        if (rest == prefix + unit)
            return mantissa * scale;
    }
    return NAN;
}

std::vector<std::string> Items(const wxChoice* choice) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(choice->GetString(i).utf8_string());
    return items;
}

}  // namespace

class MathCursorsAndXY : public AppTest {
protected:
    /// Connected and stopped, Ch1 alone on with A1's 1 kHz, 2 V sine, the
    /// math window open and a sweep taken at 1 ms/div.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(Launch("noise=0"));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({1});
        Vantor_set_AX_frequency_in_hz(Vantor, 1, kHz);
        Vantor_set_AX_amplitude(Vantor, 1, kAmplitude);
        Vantor_set_AX_wave_type(Vantor, 1, SINE_WAVE);
        Vantor_set_AX_unipolar(Vantor, 1, false);
        Vantor_set_AX_on(Vantor, 1, true);
        math = MathOf(*frame);
        ASSERT_NE(math, nullptr);
        ASSERT_TRUE(RunMenu(frame, Vantor_Math));
        window = math->Window();
        ASSERT_NE(window, nullptr);
        // Once a window reads the sweeps: the last complete one is kept.
        SetTimeBase(kOneMsPerDiv);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        PumpUntilIdle();
    }

    /// Trace `k` (0 for M1) given `expression` and switched on with its button.
    void TraceOn(int k, const std::string& expression) {
        TypeAndReturn(window->traces[k].expression, expression);
        ASSERT_EQ(math->Expression(k), expression);
        ASSERT_TRUE(Click(window->traces[k].onOff));
        ASSERT_TRUE(math->Look(k).on);
    }

    MathFeature* math = nullptr;
    MathWindow* window = nullptr;
};

// With the time cursors on a rising zero crossing of A1's sine and on the
// peak a quarter period later, 2 × Ch1 reads 0 and 2A, and d/dt Ch1 reads
// 2πfA and 0, each in its unit; a trace over an input that is off and one
// that is nowhere finite read "—". In X-Y nothing. The voltage cursors can
// be on a math trace while it is on; without math the table is as it was.
TEST_F(MathCursorsAndXY, CursorsReadEachMathTraceAndTheirDifference) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    MeasurementsWindow* measurements = MeasurementsOf(frame);
    ASSERT_NE(measurements, nullptr);
    measurements->SetCursorsOn(true);
    EXPECT_EQ(measurements->cursorTable->GetItemCount(), kInputRows);

    ASSERT_NO_FATAL_FAILURE(TraceOn(0, "ch1 * 2"));
    ASSERT_NO_FATAL_FAILURE(TraceOn(1, "diff(ch1)"));
    ASSERT_NO_FATAL_FAILURE(TraceOn(2, "ch3 * 2"));
    ASSERT_NO_FATAL_FAILURE(TraceOn(3, "1 / (ch1 - ch1)"));

    // The cursors on sweep positions, as the canvas spreads the sweep across the graph.
    const std::vector<double>& volts = frame->lastSweep.volts[0];
    const double interval = frame->lastSweep.IntervalS();
    const std::size_t n = volts.size();
    ASSERT_GT(n, 1000u);
    auto secondsAt = [&](double position) { return position * interval * n / (n - 1); };
    const double quarter = 0.25 / kHz / interval;
    double rising = -1;
    for (std::size_t i = n / 10; i + 1 + quarter < n && rising < 0; ++i) {
        if (volts[i] < 0 && volts[i + 1] >= 0)
            rising = i + -volts[i] / (volts[i + 1] - volts[i]);
    }
    ASSERT_GT(rising, 0) << "a rising zero crossing with its peak in the sweep";
    VantorGraphGL* canvas = frame->graphPanel;
    canvas->cursors.seconds[0] = secondsAt(rising);
    canvas->cursors.seconds[1] = secondsAt(rising + quarter);
    wxCommandEvent moved(VANTOR_CURSORS_MOVED, canvas->GetId());
    canvas->ProcessWindowEvent(moved);

    ASSERT_EQ(measurements->cursorTable->GetItemCount(), kInputRows + 12);
    auto name = [&](unsigned row) { return measurements->cursorTable->GetTextValue(row, 0).utf8_string(); };
    auto value = [&](unsigned row) { return measurements->cursorTable->GetTextValue(row, 1).utf8_string(); };
    const double slope = 2 * kPi * kHz * kAmplitude;
    // Each sample is within half a code: a central difference within a code
    // over two intervals, and a little more for the sine's curvature.
    const double code = ResolutionAtGain(frame->icPanels[0]->Gain());
    const double slopeWithin = code / (2 * interval) + 0.005 * slope;
    struct Row {
        const char* name;
        const char* unit;
        double expected;
        double within;
    };
    const Row rows[] = {
        {"M1 at t1", "V", 0.0, 2 * code},
        {"M1 at t2", "V", 2 * kAmplitude, 2 * code + 0.001},
        {"\xce\x94M1", "V", 2 * kAmplitude, 4 * code + 0.001},
        {"M2 at t1", "V/s", slope, slopeWithin},
        {"M2 at t2", "V/s", 0.0, slopeWithin},
        {"\xce\x94M2", "V/s", -slope, 2 * slopeWithin},
    };
    for (unsigned r = 0; r < 6; ++r) {
        EXPECT_EQ(name(kInputRows + r), rows[r].name);
        EXPECT_NEAR(ReadoutIn(value(kInputRows + r), rows[r].unit), rows[r].expected, rows[r].within)
            << rows[r].name << ": " << value(kInputRows + r);
    }
    for (unsigned r = kInputRows + 6; r < kInputRows + 12; ++r)
        EXPECT_EQ(value(r), kNone) << name(r);
    EXPECT_EQ(name(kInputRows + 6), "M3 at t1");
    EXPECT_EQ(name(kInputRows + 11), "\xce\x94M4");

    ASSERT_TRUE(Click(frame->hcPanel->xyButton));
    for (unsigned r = 0; r < kInputRows + 12; ++r)
        EXPECT_EQ(value(r), kNone) << name(r);
    ASSERT_TRUE(Click(frame->hcPanel->ytButton));
    EXPECT_NE(value(kInputRows + 1), kNone);

    // The voltage cursors on M2, at 5 kV/s a division: placed two divisions
    // either side of its centre, read in its unit, drawn on its scale.
    EXPECT_EQ(Items(measurements->cursorInput),
              (std::vector<std::string>{"Ch1", "Ch2", "Ch3", "Ch4", "M1", "M2", "M3", "M4"}));
    TypeAndReturn(window->traces[1].perDivision, "5000");
    TypeAndReturn(window->traces[1].offset, "0");
    ASSERT_TRUE(Choose(measurements->cursorInput, 5));
    EXPECT_EQ(value(4), "-10.00 kV/s");
    EXPECT_EQ(value(5), "10.00 kV/s");
    EXPECT_EQ(value(6), "20.00 kV/s");
    EXPECT_EQ(name(7), "M2 at t1");
    EXPECT_EQ(value(7), value(kInputRows + 3));
    canvas->cursors.volts[0] = 5000;  // a division above the centre on M2's scale, off Ch1's graph
    canvas->ProcessWindowEvent(moved);
    EXPECT_EQ(value(4), "5.000 kV/s");
    const Frame drawn(canvas);
    const wxColour cursorColour(214, 122, 255);
    const int line = static_cast<int>(std::floor(canvas->ymid - canvas->rowHeight));
    int across = 0;
    for (int r = line - 1; r <= line + 1; ++r) {
        int count = 0;
        for (int x = 0; x < drawn.w; ++x)
            count += drawn.At(x, r) == cursorColour;
        across = std::max(across, count);
    }
    EXPECT_GT(across, drawn.w * 9 / 10) << "the first voltage cursor a division above the centre";

    // M1 and M3 off: their rows go, the others' stay in order.
    ASSERT_TRUE(Click(window->traces[0].onOff));
    ASSERT_TRUE(Click(window->traces[2].onOff));
    ASSERT_EQ(measurements->cursorTable->GetItemCount(), kInputRows + 6);
    EXPECT_EQ(name(kInputRows), "M2 at t1");
    EXPECT_EQ(name(kInputRows + 3), "M4 at t1");
    EXPECT_EQ(measurements->cursorInput->GetStringSelection(), "M2");
    // M2 off: the voltage cursors come back to Ch1, placed on its scale.
    for (int k : {1, 3})
        ASSERT_TRUE(Click(window->traces[k].onOff));
    EXPECT_EQ(measurements->cursorTable->GetItemCount(), kInputRows);
    EXPECT_EQ(Items(measurements->cursorInput), (std::vector<std::string>{"Ch1", "Ch2", "Ch3", "Ch4"}));
    EXPECT_EQ(measurements->cursorInput->GetStringSelection(), "Ch1");
    const InputControl* ch1 = frame->icPanels[0];
    EXPECT_EQ(value(4), FormatSI((ch1->mVmid - 2 * ch1->mVdiv) / 1000, "V"));
    EXPECT_EQ(name(7), "Ch1 at t1");
}

// X-Y of Ch1 against M1 = −Ch1 on Ch1's scale draws the falling diagonal;
// M1 is offered only while on, kept by a setup, and once off the picker
// falls back to Ch1.
TEST_F(MathCursorsAndXY, XYTakesAMathTraceForAnAxis) {
    ASSERT_NO_FATAL_FAILURE(Open());
    HorizontalControl* horizontal = frame->hcPanel;
    ASSERT_TRUE(Click(horizontal->xyButton));
    EXPECT_EQ(Items(horizontal->yDataChoice), std::vector<std::string>{"Ch1"});

    ASSERT_NO_FATAL_FAILURE(TraceOn(0, "-ch1"));
    const InputControl* ch1 = frame->icPanels[0];
    TypeAndReturn(window->traces[0].perDivision, ControlActions::Typed(ch1->mVdiv / 1000).utf8_string());
    TypeAndReturn(window->traces[0].offset, ControlActions::Typed(-ch1->mVmid / 1000).utf8_string());
    for (wxChoice* picker : {horizontal->xDataChoice, horizontal->yDataChoice})
        EXPECT_EQ(Items(picker), (std::vector<std::string>{"Ch1", "M1"}));
    ASSERT_TRUE(Choose(horizontal->xDataChoice, 0));
    ASSERT_TRUE(Choose(horizontal->yDataChoice, 1));
    ASSERT_EQ(horizontal->GetYPick(), "M1");

    // Every pixel of the picture in divisions from the centre: y = −x.
    VantorGraphGL* canvas = frame->graphPanel;
    const Frame drawn(canvas);
    double sxx = 0, sxy = 0, lowest = 0, highest = 0, worst = 0;
    int count = 0;
    for (int py = 0; py < drawn.h; ++py) {
        for (int px = 0; px < drawn.w; ++px) {
            if (!drawn.IsTint(px, py, frame->chColors[2]))
                continue;
            const double x = (px + 0.5 - canvas->xmid) / canvas->colWidth;
            const double y = (canvas->ymid - py - 0.5) / canvas->rowHeight;
            sxx += x * x;
            sxy += x * y;
            lowest = std::min(lowest, x);
            highest = std::max(highest, x);
            worst = std::max(worst, std::fabs(x + y) * canvas->rowHeight);
            ++count;
        }
    }
    const double reach = kAmplitude / (ch1->mVdiv / 1000);
    ASSERT_GT(count, 100);
    EXPECT_NEAR(sxy / sxx, -1.0, 0.02);
    EXPECT_LT(worst, 3.0) << "pixels off the line";
    EXPECT_LT(lowest, -0.95 * reach);
    EXPECT_GT(highest, 0.95 * reach);

    // Kept by a setup, as the program comes back with it.
    TempFolder folder;
    const fs::path file = folder.path / "xy.vantor";
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
        RunMenu(frame, Vantor_Save_Setup);
        ASSERT_EQ(dialogs.shown.size(), 1u);
    }
    ASSERT_TRUE(CloseWindow());
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, Vantor_Load_Setup);
        ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().message;
    }
    horizontal = frame->hcPanel;
    math = MathOf(*frame);
    window = math->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(horizontal->GetXPick(), "Ch1");
    EXPECT_EQ(horizontal->GetYPick(), "M1");

    // Off, M1 is no longer offered: the pick falls back to Ch1.
    ASSERT_TRUE(Click(window->traces[0].onOff));
    EXPECT_EQ(Items(horizontal->yDataChoice), std::vector<std::string>{"Ch1"});
    EXPECT_EQ(horizontal->GetYPick(), "Ch1");

    // A setup picking a trace that is off is refused whole.
    WriteFile(file, R"({"format": "Vantor setup", "version": 1, "runMode": "Continuous",
        "windows": {"math": {"traces": [{"on": true}, {}, {}, {}], "yAxis": 2}}})");
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
    dialogs.Answer(wxID_OK);
    RunMenu(frame, Vantor_Load_Setup);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].message.find("picks M2, which is off"), std::string::npos)
        << dialogs.shown[1].message;
    EXPECT_FALSE(math->Look(0).on);
    EXPECT_TRUE(frame->rcPanel->isStopped());
}
