// Zoom and pan on the canvas: what a zoomed stopped sweep draws, read back
// against the CSV of the same sweep; the way back to the unzoomed picture;
// the gestures with real X input; what returns to 1× and what keeps the zoom.
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "common/findFeature.h"
#include "dataManager.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "measurements.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "pump.h"
#include "runControl.h"
#include "screenScale.h"
#include "xInput.h"
#include "zoom/overviewLayer.h"
#include "zoom/zoomFeature.h"

namespace {

constexpr int kOneMsPerDiv = 10;
constexpr int kTwoMsPerDiv = 9;

void Analog(int n, double hz, double volts, WaveType wave) {
    Vantor_set_AX_frequency_in_hz(Vantor, n, hz);
    Vantor_set_AX_amplitude(Vantor, n, volts);
    Vantor_set_AX_wave_type(Vantor, n, wave);
    Vantor_set_AX_unipolar(Vantor, n, false);
    Vantor_set_AX_on(Vantor, n, true);
}

class Zoom : public AppTest {
protected:
    /// Connected and stopped, exactly `inputs` on.
    void Open(const std::string& sim, const std::vector<int>& inputs) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn(inputs);
        canvas = frame->graphPanel;
        zoom = FindFeature<ZoomFeature>(*frame);
        ASSERT_NE(zoom, nullptr);
    }

    /// One complete single sweep at the time base `index`, then stopped.
    void TakeSweep(int index) {
        SetTimeBase(index);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
        ASSERT_TRUE(PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }));
        ASSERT_TRUE(PumpUntilIdle());
    }

    /// The volts of the one input on, as "Save CSV..." writes them.
    std::vector<double> CsvVolts() {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8((folder.path / "sweep.csv").string()));
        EXPECT_TRUE(RunMenu(frame, Vantor_Save_CSV));
        std::istringstream lines(ReadFile(folder.path / "sweep.csv"));
        std::string line;
        std::getline(lines, line);  // the titles
        std::vector<double> volts;
        while (std::getline(lines, line)) {
            const std::size_t comma = line.find(',');
            if (comma != std::string::npos)
                volts.push_back(std::stod(line.substr(comma + 1)));
        }
        return volts;
    }

    /// The row where the CSV's samples, joined by lines, cross `position` of the sweep.
    double RowAt(const std::vector<double>& volts, double position, int input) const {
        const double at = position * static_cast<double>(volts.size() - 1);
        const std::size_t i = std::min(static_cast<std::size_t>(at), volts.size() - 2);
        const double v = volts[i] + (volts[i + 1] - volts[i]) * (at - static_cast<double>(i));
        const InputControl* control = frame->icPanels[input - 1];
        return canvas->VoltsToY(v, control->mVdiv, control->mVmid);
    }

    /// Columns of the plot where `f` has the input's colour within two rows
    /// of where the samples put it, the samples at `position(x)`.
    template <class Position>
    int ColumnsOnTrace(const Frame& f, const std::vector<double>& volts, int input, Position position,
                       int* probed) const {
        int on = 0;
        *probed = 0;
        for (int x = static_cast<int>(canvas->left) + 3; x < static_cast<int>(canvas->right) - 3; x += 5) {
            ++*probed;
            const int row = static_cast<int>(std::floor(RowAt(volts, position(x + 0.5), input)));
            bool found = false;
            for (int r = row - 2; r <= row + 2 && !found; ++r)
                found = r >= 0 && r < f.h && f.IsTint(x, r, frame->chColors[input - 1]);
            on += found;
        }
        return on;
    }

    /// A point of the canvas, device pixels, on the screen as X counts it.
    wxPoint OnScreen(double x, double y) const {
        const double scale = canvas->GetContentScaleFactor();
        const wxPoint logical = canvas->ClientToScreen(
            wxPoint(static_cast<int>(std::lround(x / scale)), static_cast<int>(std::lround(y / scale))));
        return wxPoint(static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale));
    }

    VantorGraphGL* canvas = nullptr;
    ZoomFeature* zoom = nullptr;
    TempFolder folder;
};

}  // namespace

// A1's 1 kHz sine on input 1 at 1 ms/div: at 10× each column shows the
// sample of the zoomed span the CSV has there, not that of the whole sweep;
// back at 1× the picture is the unzoomed one, pixel for pixel.
TEST_F(Zoom, TenTimesDrawsTheSamplesOfItsSpanAndResetGivesBackThePicture) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const Frame whole(canvas);
    const std::vector<double> volts = CsvVolts();
    ASSERT_EQ(static_cast<int>(volts.size()), canvas->newTraceData[0].size());
    int probed = 0;
    const auto unzoomed = [&](double x) { return (x - canvas->left) / canvas->width; };
    EXPECT_EQ(ColumnsOnTrace(whole, volts, 1, unzoomed, &probed), probed) << "the oracle holds at 1x";

    zoom->ZoomAt(0.45, 10.0);
    EXPECT_NEAR(zoom->Window().Factor(), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(zoom->Window().Span().begin, 0.405) << "the sample at 0.45 stays where it was";
    const Frame zoomed(canvas);
    const auto inSpan = [&](double x) { return 0.405 + (x - canvas->left) / canvas->width * 0.1; };
    EXPECT_EQ(ColumnsOnTrace(zoomed, volts, 1, inSpan, &probed), probed);
    EXPECT_LT(ColumnsOnTrace(zoomed, volts, 1, unzoomed, &probed), probed / 2)
        << "the unzoomed picture would not pass";
    EXPECT_EQ(zoom->Readout(), "10\xc3\x97 " + FormatSI(1.2e-3, "s") + ", " + FormatSI(100e-6, "s") + "/div");
    // The strip: the whole sweep dark, the part on screen lighter where it lies in it.
    const StripBox strip = OverviewLayer::Strip(*canvas);
    const int stripRow = static_cast<int>(strip.y0) + 2;
    for (double at : {0.05, 0.3, 0.42, 0.49, 0.6, 0.95}) {
        const bool inside = at > 0.405 && at < 0.505;
        EXPECT_EQ(zoomed.At(static_cast<int>(strip.x0 + at * (strip.x1 - strip.x0)), stripRow),
                  inside ? wxColour(95, 95, 140) : wxColour(60, 60, 60))
            << "at " << at;
    }
    // The whole sweep in miniature, in the input's colour: each column where
    // its sample lies in the strip, eight divisions over its height.
    const InputControl* input = frame->icPanels[0];
    int onStrip = 0, stripProbes = 0;
    for (double at = 0.02; at < 0.98; at += 0.03, ++stripProbes) {
        const int column = static_cast<int>(strip.x0 + at * (strip.x1 - strip.x0));
        const double volt = volts[static_cast<std::size_t>(at * static_cast<double>(volts.size() - 1))];
        const double divisions = (volt * 1000 - input->mVmid) / input->mVdiv;
        const double y =
            std::clamp((strip.y0 + strip.y1) / 2 - divisions / 8 * (strip.y1 - strip.y0), strip.y0, strip.y1);
        bool found = false;
        for (int row = static_cast<int>(y) - 1; row <= static_cast<int>(y) + 1 && !found; ++row)
            found = zoomed.At(column, row) == frame->chColors[0];
        onStrip += found;
    }
    EXPECT_EQ(onStrip, stripProbes) << "the miniature where the sweep's samples lie";

    ASSERT_TRUE(RunMenu(frame, Vantor_Reset_Zoom));
    EXPECT_FALSE(zoom->Window().Zoomed());
    EXPECT_EQ(Frame(canvas).pixels, whole.pixels);

    // Out by the gestures' own arithmetic, in steps, lands on the same picture.
    zoom->ZoomAt(0.3, 7.0);
    zoom->PanBy(0.37);
    for (int notch = 0; notch < 12; ++notch)
        zoom->ZoomAt(0.8, 1 / 1.25);
    EXPECT_FALSE(zoom->Window().Zoomed());
    EXPECT_EQ(Frame(canvas).pixels, whole.pixels);
}

// P1's steady 3.3 V on input 3: zoomed until a division holds a few samples,
// each sample is a dot over the line; between samples only the line is drawn.
TEST_F(Zoom, FewSamplesADivisionAreMarked) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {3}));
    Vantor_set_P1_P2_duty_percentages(Vantor, 100, 100);
    Vantor_set_PX_on(Vantor, 1, true);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const wxColour colour = frame->chColors[2];
    const InputControl* input = frame->icPanels[2];
    const int row = static_cast<int>(std::floor(canvas->VoltsToY(3.3, input->mVdiv, input->mVmid)));
    const int n = canvas->newTraceData[2].size();
    ASSERT_GT(n, 1000);

    auto marked = [&](const Frame& f, double x) {
        const int column = static_cast<int>(std::floor(x));
        // The line covers its own row; a dot the rows either side.
        return f.IsTint(column, row - 1, colour) && f.IsTint(column, row + 1, colour);
    };
    zoom->ZoomAt(0.5, 1e9);
    const double factor = zoom->Window().Factor();
    EXPECT_NEAR(factor, n / 12.0 / 4.0, 1e-9) << "four samples a division";
    const Frame deep(canvas);
    int samples = 0;
    for (int i = 0; i < n; ++i) {
        const double x = canvas->PositionToX(static_cast<double>(i) / (n - 1));
        if (x < canvas->left + 8 || x > canvas->right - 8)
            continue;
        ++samples;
        EXPECT_TRUE(marked(deep, x)) << "sample " << i << " x " << x << " row " << row << [&] {
            std::string d;
            for (int r = row - 3; r <= row + 3; ++r)
                for (int c = int(x) - 3; c <= int(x) + 3; ++c)
                    d += (c == int(x) - 3 ? "\n" : " ") +
                         deep.At(c, r).GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
            return d;
        }();
        const double between = canvas->PositionToX((i + 0.5) / (n - 1));
        EXPECT_FALSE(marked(deep, between)) << "after sample " << i;
    }
    EXPECT_GE(samples, 40);

    zoom->ZoomAt(0.5, 1.0 / 16);
    const Frame shallow(canvas);
    for (double x = canvas->left + 8; x < canvas->right - 8; x += 11)
        EXPECT_FALSE(marked(shallow, x)) << "x " << x << " at " << zoom->Window().Factor() << "x";
}

// What starts again at 1× (a new time base, X-Y) and what keeps the zoom
// (a panned view through Continuous sweeps, at the same place).
TEST_F(Zoom, ANewTimeBaseOrXYReturnsToOneTimesAndContinuousKeepsTheZoom) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));

    zoom->ZoomAt(0.25, 8.0);
    SetTimeBase(kTwoMsPerDiv);
    // Seen as the canvas looks at what changed, before it draws again.
    EXPECT_TRUE(PumpUntil([&] { return !zoom->Window().Zoomed(); })) << "a new time base";
    EXPECT_TRUE(canvas->VisibleSpan().Whole());

    zoom->ZoomAt(0.25, 8.0);
    ASSERT_TRUE(Click(frame->hcPanel->xyButton));
    EXPECT_TRUE(PumpUntil([&] { return !zoom->Window().Zoomed(); })) << "X-Y";
    zoom->ZoomAt(0.25, 8.0);
    EXPECT_FALSE(zoom->Window().Zoomed()) << "X-Y has no time to zoom into";
    ASSERT_TRUE(Click(frame->hcPanel->ytButton));
    ASSERT_TRUE(PumpUntilIdle());

    zoom->ZoomAt(0.25, 8.0);
    const SweepSpan span = zoom->Window().Span();
    const int before = SweepsCompleted();
    ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() >= before + 3; }, 20));
    EXPECT_TRUE(zoom->Window().Span() == span) << "sweeps arriving keep the zoomed span";
    EXPECT_TRUE(canvas->VisibleSpan() == span);
    StopWithInputsOn({1});
}

// The gestures with the real pointer and keyboard of the X server: Ctrl and
// the wheel zoom about the pointer, the plain wheel does nothing, Shift and
// the wheel or a middle drag pan, the strip takes a drag, Escape goes back.
TEST_F(Zoom, GesturesWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    ASSERT_TRUE(Frame(canvas).w > 0);
    XInput x;
    ASSERT_TRUE(x.IsOpen());
    // Whole device pixels, where X puts the pointer.
    const double pointerX = std::floor(canvas->left + canvas->width * 0.6);
    const double pointerY = std::floor(canvas->ymid + canvas->rowHeight * 2.5);
    x.MoveTo(OnScreen(pointerX, pointerY));
    ASSERT_TRUE(PumpUntilIdle());

    const double under = canvas->XToPosition(pointerX);
    x.Click(4);  // the wheel away from the user, alone
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(zoom->Window().Zoomed()) << "the plain wheel does nothing";

    x.Key("Control_L", true);
    for (int notch = 0; notch < 8; ++notch)
        x.Click(4);
    x.Key("Control_L", false);
    ASSERT_TRUE(PumpUntil([&] { return zoom->Window().Factor() > 5.9; }));
    EXPECT_NEAR(zoom->Window().Factor(), std::pow(1.25, 8), 1e-9);
    ASSERT_TRUE(Repainted(canvas, 1));
    EXPECT_NEAR(canvas->XToPosition(pointerX), under, 1e-9) << "the sample under the pointer stays";

    SweepSpan span = zoom->Window().Span();
    x.Key("Shift_L", true);
    x.Click(5);  // towards the user: later in the sweep
    x.Key("Shift_L", false);
    ASSERT_TRUE(PumpUntil([&] { return zoom->Window().Span().begin != span.begin; }));
    EXPECT_NEAR(zoom->Window().Span().begin - span.begin, 0.1 * span.Length(), 1e-9);

    span = zoom->Window().Span();
    const int dragged = 80;  // device pixels
    x.Press(2);
    x.MoveTo(OnScreen(pointerX + dragged, pointerY));
    x.Release(2);
    ASSERT_TRUE(
        PumpUntil([&] { return !canvas->HasCapture() && zoom->Window().Span().begin != span.begin; }));
    EXPECT_NEAR(zoom->Window().Span().begin - span.begin, -dragged / canvas->width * span.Length(),
                1.5 * span.Length() / canvas->width)
        << "the trace follows the middle drag";

    // A press on the strip away from the marked part centres it there.
    const StripBox strip = OverviewLayer::Strip(*canvas);
    const double stripX = strip.x0 + 0.2 * (strip.x1 - strip.x0);
    const SweepSpan beforeStrip = zoom->Window().Span();
    x.MoveTo(OnScreen(stripX, (strip.y0 + strip.y1) / 2));
    x.Click(1);
    // The X server's events come when they come: the span moves once they have.
    ASSERT_TRUE(
        PumpUntil([&] { return !canvas->HasCapture() && zoom->Window().Span().begin != beforeStrip.begin; }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_NEAR((zoom->Window().Span().begin + zoom->Window().Span().end) / 2, strip.PositionAt(stripX),
                2 / (strip.x1 - strip.x0));

    // The canvas took the focus for Escape: every other key goes on to the
    // window, so that the menus' accelerators (Alt+X) still work.
    EXPECT_EQ(wxWindow::FindFocus(), canvas);
    wxKeyEvent quit(wxEVT_KEY_DOWN);
    quit.m_keyCode = 'X';
    quit.m_altDown = true;
    EXPECT_FALSE(canvas->ProcessWindowEvent(quit)) << "the canvas kept a key it has no use for";
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    EXPECT_TRUE(canvas->ProcessWindowEvent(escape));
    EXPECT_FALSE(zoom->Window().Zoomed());
    x.MoveTo(OnScreen(canvas->left + canvas->width / 2, strip.y1 + 40));
    x.Click(1);  // the strip is gone with the zoom: nothing to take
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(zoom->Window().Zoomed());
}

// At 10× a time cursor dragged with the real pointer moves by the zoomed
// time of the distance, its readouts read the sweep there, and the canvas
// draws it under the pointer.
TEST_F(Zoom, CursorDragAtTenTimesWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    MeasurementsWindow* window = MeasurementsOf(frame);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    window->SetCursorsOn(true);
    // Out of the pointer's way, where the screen has no room beside the main window.
    window->Move(frame->GetScreenRect().GetRight() + 1, frame->GetScreenRect().GetTop());
    ASSERT_TRUE(PumpUntilIdle());
    const double span = VantorGraphGL::ScreenSeconds();
    ASSERT_DOUBLE_EQ(canvas->cursors.seconds[0], span / 5);
    zoom->ZoomAt(0.2, 10.0);     // t1 stays where it was, a fifth of the way across
    const Frame zoomed(canvas);  // the geometry the cursors are placed on, the window moved meanwhile
    const double from = std::floor(canvas->SecondsToX(canvas->cursors.seconds[0], span));
    EXPECT_NEAR(from, canvas->left + 0.2 * canvas->width, 1.0);

    XInput pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const double y = canvas->ymid + canvas->rowHeight;
    {
        // The toolkit hands on motion late: seen before the press, it cannot end the drag.
        MotionWatch watch(canvas);
        pointer.MoveTo(OnScreen(from, y));
        ASSERT_TRUE(PumpUntil([&] { return watch.last != wxDefaultPosition; }))
            << "the canvas never saw the move";
    }
    pointer.Press(1);
    ASSERT_TRUE(PumpUntil([&] { return canvas->HasCapture(); })) << "the press took the cursor";
    const int dragged = 60;
    pointer.MoveTo(OnScreen(from + dragged, y));
    pointer.Release(1);
    ASSERT_TRUE(PumpUntil([&] { return !canvas->HasCapture(); }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_NEAR(zoom->Window().Factor(), 10.0, 1e-9) << "a cursor drag leaves the zoom alone";

    const double seconds = canvas->cursors.seconds[0];
    const double perPixel = span * 0.1 / canvas->width;
    EXPECT_NEAR(seconds - span / 5, dragged * perPixel, 1.5 * perPixel) << "a tenth of the unzoomed distance";
    EXPECT_EQ(window->cursorTable->GetTextValue(0, 1).utf8_string(), FormatSI(seconds, "s"));
    std::vector<double> volts;
    canvas->newTraceData[0].copy_volts(volts);
    const double position = seconds / span * static_cast<double>(volts.size() - 1);
    const std::size_t i = static_cast<std::size_t>(position);
    const double v = volts[i] + (volts[i + 1] - volts[i]) * (position - static_cast<double>(i));
    EXPECT_EQ(window->cursorTable->GetTextValue(7, 1).utf8_string(), FormatSI(v, "V")) << "the trace at t1";

    const Frame f(canvas);
    const wxColour cursorColour(214, 122, 255);
    EXPECT_TRUE(
        f.ColumnNearIs(canvas->SecondsToX(seconds, span), static_cast<int>(canvas->ymid) + 3, cursorColour))
        << "drawn where the pointer let go";
    EXPECT_NEAR(canvas->SecondsToX(seconds, span), from + dragged, 1.5);
}

// A level tab dragged one division at 10× shifts its input by one division,
// as unzoomed; the zoom stays.
TEST_F(Zoom, LevelTabDragAtTenTimes) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0", {1}));
    Analog(1, 1000, 2.0, SINE_WAVE);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    zoom->ZoomAt(0.5, 10.0);
    ASSERT_TRUE(Repainted(canvas, 1));  // the zoomed geometry drawn
    LevelShifter* strip = frame->leftShifterPanel;
    LevelShifterTab* tab = frame->channelTabs[0];
    const int start = static_cast<int>((tab->topDrawPixel + tab->bottomDrawPixel) / 2);
    const int up = static_cast<int>(std::lround(canvas->getRowHeight()));
    auto mouse = [&](wxEventType type, int at, bool down) {
        wxMouseEvent event(type);
        event.m_x = ScaledX(20);
        event.m_y = at;
        event.m_leftDown = down;
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, start, true);
    mouse(wxEVT_MOTION, start - up, true);
    mouse(wxEVT_LEFT_UP, start - up, false);
    const InputControl* input = frame->icPanels[0];
    EXPECT_DOUBLE_EQ(tab->level, up / canvas->getRowHeight() * input->mVdiv / 1000);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_NEAR(zoom->Window().Factor(), 10.0, 1e-9);
}
