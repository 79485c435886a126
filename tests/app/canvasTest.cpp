// What the trace canvas draws, read back with glReadPixels after a paint and
// compared with the geometry of the 12 × 8 graticule and the channel scales.
#include <GL/gl.h>
#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "dataManager.h"
#include "displayModes/displayModes.h"
#include "featureAccess.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

const wxColour kGraticule(160, 160, 160);

class Canvas : public AppTest {
protected:
    /// Connected, stopped, every input off: the canvas shows only what a test draws.
    void SetUpQuietScreen() {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        // The program sends the pulse outputs' settings on its first tick after connecting; a test that sets
        // them on the instrument itself must come after, or that tick overwrites them.
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({});
        canvas = frame->graphPanel;
        ASSERT_TRUE(Settled());
    }

    /// No sweep under way and everything it queued dispatched.
    bool Settled() {
        return PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }) && PumpUntilIdle();
    }

    /// Takes one complete sweep of what is switched on, at 1 ms/div, and stops.
    void TakeSingleSweep() {
        SetTimeBase(10);
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
        ASSERT_TRUE(Settled());
    }

    double RowOfVolts(int channel, double volts) const {
        const InputControl* input = frame->icPanels[channel - 1];
        return canvas->ymid + (volts - input->mVmid / 1000) * (-1000 / input->mVdiv) * canvas->rowHeight;
    }

    VantorGraphGL* canvas = nullptr;
};

/// Counts the paints a repaint tick asked for, leaving out those the window
/// system sends of its own accord (exposes, as the windows of the tests
/// beside this one on the shared X server come and go). Bound with Bind, it
/// runs before the canvas's own paint handler, while the canvas still knows
/// whether a tick asked.
class TickPaintCounter {
public:
    explicit TickPaintCounter(VantorGraphGL* canvas) : canvas_(canvas) {
        canvas_->Bind(wxEVT_PAINT, &TickPaintCounter::OnPaint, this);
    }
    ~TickPaintCounter() { canvas_->Unbind(wxEVT_PAINT, &TickPaintCounter::OnPaint, this); }
    TickPaintCounter(const TickPaintCounter&) = delete;
    TickPaintCounter& operator=(const TickPaintCounter&) = delete;

    int paints = 0;

private:
    void OnPaint(wxPaintEvent& event) {
        paints += canvas_->RepaintAsked();
        event.Skip();
    }
    VantorGraphGL* canvas_;
};

}  // namespace

TEST_F(Canvas, GraticuleBorderMajorLinesAndMinorTicks) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    const Frame f(canvas);
    // The canvas draws in device pixels, the window counts logical ones.
    ASSERT_EQ(f.w, static_cast<int>(canvas->GetSize().x * canvas->GetContentScaleFactor()));
    EXPECT_DOUBLE_EQ(canvas->left, 1);
    EXPECT_DOUBLE_EQ(canvas->top, 1);
    EXPECT_DOUBLE_EQ(canvas->right, f.w);
    EXPECT_DOUBLE_EQ(canvas->bottom, f.h);
    const double width = canvas->width;
    const double height = canvas->height;
    const double colWidth = width / 12;
    const double rowHeight = height / 8;

    // Background inside every cell, away from lines and ticks.
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 12; ++col) {
            const int x = static_cast<int>(1 + colWidth * (col + 0.5));
            const int y = static_cast<int>(1 + rowHeight * (row + 0.5)) + 3;
            EXPECT_EQ(f.At(x, y), kBackground) << "cell " << col << "," << row;
        }
    }
    // Border along the top and the left.
    const int midCell = static_cast<int>(1 + colWidth * 0.5);
    EXPECT_TRUE(f.RowNearIs(canvas->top, midCell, kGraticule));
    EXPECT_TRUE(f.ColumnNearIs(canvas->left, static_cast<int>(1 + rowHeight * 0.5), kGraticule));
    // Major lines at their computed positions.
    for (int i = 1; i < 8; ++i) {
        EXPECT_TRUE(f.RowNearIs(height * i / 8 + 1, midCell, kGraticule)) << "row line " << i;
    }
    for (int j = 1; j < 12; ++j) {
        EXPECT_TRUE(f.ColumnNearIs(width * j / 12 + 1, static_cast<int>(1 + rowHeight * 0.5), kGraticule))
            << "column line " << j;
    }
    // Minor ticks: 5 pixels inside the edges, 10 across the centre lines.
    const int tickRow = static_cast<int>(height * 1 / 40 + 1);
    const int tickColumn = static_cast<int>(width * 1 / 60 + 1);
    const int xmid = static_cast<int>(canvas->xmid);
    const int ymid = static_cast<int>(canvas->ymid);
    struct Tick {
        int x, y;
        bool grey;
    };
    const Tick ticks[] = {
        {3, tickRow, true},
        {9, tickRow, false},  // left edge
        {f.w - 4, tickRow, true},
        {f.w - 10, tickRow, false},  // right edge
        {xmid - 3, tickRow, true},
        {xmid + 3, tickRow, true},  // across the vertical centre line
        {xmid - 8, tickRow, false},
        {xmid + 8, tickRow, false},
        {tickColumn, 3, true},
        {tickColumn, 9, false},  // top edge
        {tickColumn, f.h - 4, true},
        {tickColumn, f.h - 10, false},  // bottom edge
        {tickColumn, ymid - 3, true},
        {tickColumn, ymid + 3, true},  // across the horizontal centre line
        {tickColumn, ymid - 8, false},
        {tickColumn, ymid + 8, false},
    };
    for (const Tick& t : ticks) {
        const bool grey = t.grey ? (f.At(t.x, t.y) == kGraticule || f.RowNearIs(t.y + 1, t.x, kGraticule) ||
                                    f.ColumnNearIs(t.x + 1, t.y, kGraticule))
                                 : f.At(t.x, t.y) == kBackground;
        EXPECT_TRUE(grey) << "tick probe at " << t.x << "," << t.y;
    }
}

TEST_F(Canvas, ChannelTraceSitsAtTheRowOfItsVoltageWithAStippledZeroLine) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    // Input 3 sees pulse output P1: at 100 % duty a steady 3.3 V.
    Vantor_set_P1_P2_duty_percentages(Vantor, 100, 100);
    Vantor_set_PX_on(Vantor, 1, true);
    frame->icPanels[2]->TurnOn();
    ASSERT_NO_FATAL_FAILURE(TakeSingleSweep());
    const Frame f(canvas);
    const wxColour colour = frame->chColors[2];

    const double y = RowOfVolts(3, 3.3);
    int onTrace = 0;
    int probes = 0;
    for (int x = 40; x < f.w - 40; x += 53) {
        ++probes;
        const int row = static_cast<int>(std::floor(y));
        onTrace += f.IsTint(x, row, colour) || f.IsTint(x, row - 1, colour) || f.IsTint(x, row + 1, colour);
        EXPECT_FALSE(f.IsTint(x, row - 6, colour)) << "x " << x;
        EXPECT_FALSE(f.IsTint(x, row + 6, colour)) << "x " << x;
    }
    EXPECT_EQ(onTrace, probes) << "the trace runs across the whole width at 3.3 V; " << [&] {
        std::vector<double> volts;
        canvas->newTraceData[2].copy_volts(volts);
        const auto high =
            std::count_if(volts.begin(), volts.end(), [](double v) { return v > 3.2 && v < 3.4; });
        wxString rows;
        for (int y = static_cast<int>(RowOfVolts(3, 3.3)) - 3; y <= static_cast<int>(RowOfVolts(3, 3.3)) + 3;
             ++y) {
            rows << y << ":";
            for (int x = 40; x < f.w - 40; x += 53)
                rows << " " << f.At(x, y).GetAsString(wxC2S_HTML_SYNTAX);
            rows << "\n";
        }
        return wxString::Format("%d of %zu pairs near 3.3 V, ymid %g rowHeight %g, mVdiv %g\n",
                                static_cast<int>(high), volts.size(), canvas->ymid, canvas->rowHeight,
                                frame->icPanels[2]->mVdiv) +
               rows;
    }();

    // Zero-volt line: 4 pixels on, 4 off, over the grey centre line.
    const double zero = RowOfVolts(3, 0.0);
    int best = 0;
    for (int row = static_cast<int>(zero) - 1; row <= static_cast<int>(zero) + 1; ++row) {
        best = std::max(best, f.CountTint(row, colour));
    }
    EXPECT_GT(best, f.w / 4) << "dashes along the zero line";
    EXPECT_LT(best, f.w * 3 / 4) << "with gaps between them";
}

TEST_F(Canvas, TraceBeyondThePlotIsClippedInYTButNotInXY) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_AX_frequency_in_hz(Vantor, 1, 500);
    Vantor_set_AX_amplitude(Vantor, 1, 4.0);
    Vantor_set_AX_unipolar(Vantor, 1, false);
    Vantor_set_AX_on(Vantor, 1, true);
    frame->icPanels[0]->TurnOn();
    frame->icPanels[0]->mVdiv = 500;  // ±4 V at 0.5 V/div spans 16 divisions
    ASSERT_NO_FATAL_FAILURE(TakeSingleSweep());
    const wxColour colour = frame->chColors[0];

    const Frame yt(canvas);
    EXPECT_GT(yt.CountTint(3, colour), 0) << "the trace reaches the top edge";
    EXPECT_GT(yt.CountTint(yt.h - 3, colour), 0) << "and the bottom edge";
    EXPECT_EQ(yt.CountTint(yt.h - 1, colour), 0) << "but nothing is drawn outside the plot area";

    frame->hcPanel->xyButton->SetValue(true);
    frame->hcPanel->UpdateChoices();
    frame->hcPanel->xDataChoice->SetStringSelection("Ch1");
    frame->hcPanel->yDataChoice->SetStringSelection("Ch1");
    const Frame xy(canvas);
    EXPECT_GT(xy.CountTint(xy.h - 1, frame->chColors[2]), 0) << "X versus Y runs to the window's edge";
}

TEST_F(Canvas, SameChannelOnBothAxesDrawsTheRisingDiagonal) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_AX_frequency_in_hz(Vantor, 1, 500);
    Vantor_set_AX_amplitude(Vantor, 1, 3.0);
    Vantor_set_AX_unipolar(Vantor, 1, false);
    Vantor_set_AX_on(Vantor, 1, true);
    frame->icPanels[0]->TurnOn();
    ASSERT_NO_FATAL_FAILURE(TakeSingleSweep());
    frame->hcPanel->xyButton->SetValue(true);
    frame->hcPanel->UpdateChoices();
    frame->hcPanel->xDataChoice->SetStringSelection("Ch1");
    frame->hcPanel->yDataChoice->SetStringSelection("Ch1");
    ASSERT_EQ(frame->hcPanel->GetXData(), 1);
    const Frame f(canvas);
    const wxColour colour = frame->chColors[2];

    // v volts land at (xmid + v/2 columns, ymid - v/2 rows) at 2 V/div.
    for (double v : {-2.5, -1.0, 0.0, 1.0, 2.5}) {
        const int x = static_cast<int>(canvas->xmid + v / 2 * canvas->colWidth);
        const int y = static_cast<int>(canvas->ymid - v / 2 * canvas->rowHeight);
        bool near = false;
        for (int dy = -2; dy <= 2 && !near; ++dy) {
            for (int dx = -2; dx <= 2 && !near; ++dx)
                near = f.IsTint(x + dx, y + dy, colour);
        }
        EXPECT_TRUE(near) << "on the diagonal at " << v << " V";
        if (v != 0.0) {
            const int mirrored = static_cast<int>(canvas->ymid + v / 2 * canvas->rowHeight);
            EXPECT_FALSE(f.IsTint(x, mirrored, colour)) << "not on the falling diagonal at " << v << " V";
        }
    }
}

TEST_F(Canvas, TriggerLinesOnlyWhileTheTriggerIsOn) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    frame->icPanels[0]->TurnOn();
    ASSERT_NO_FATAL_FAILURE(TakeSingleSweep());
    auto countWhite = [](const Frame& f) {
        int white = 0;
        for (int y = 0; y < f.h; y += 1) {
            for (int x = 0; x < f.w; x += 1)
                white += f.At(x, y) == *wxWHITE;
        }
        return white;
    };
    EXPECT_EQ(countWhite(Frame(canvas)), 0);

    frame->tcPanel->TurnOn();
    Vantor_set_trigger_level(Vantor, 1.0);
    frame->dManager->triggerDelayPercent = 0.25;
    const Frame f(canvas);
    EXPECT_GT(countWhite(f), 0);
    const double level = RowOfVolts(1, 1.0);
    const int x = static_cast<int>(canvas->left + 0.25 * canvas->width);
    int onLevel = 0;
    for (int px = 0; px < f.w; ++px) {
        onLevel += f.At(px, static_cast<int>(level)) == *wxWHITE ||
                   f.At(px, static_cast<int>(level) - 1) == *wxWHITE;
    }
    int onDelay = 0;
    for (int py = 0; py < f.h; ++py)
        onDelay += f.At(x, py) == *wxWHITE || f.At(x - 1, py) == *wxWHITE;
    EXPECT_GT(onLevel, f.w / 4) << "stippled level line";
    EXPECT_LT(onLevel, f.w) << "with gaps";
    EXPECT_GT(onDelay, f.h / 4) << "stippled position line";
}

// A stopped scope shows the same frame for good: the repaint ticks draw only
// when something the frame is made of has changed.
TEST_F(Canvas, RepaintTicksDrawOnlyWhatHasChanged) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    const Frame first(canvas);
    PaintCounter counter(canvas);
    TickPaintCounter asked(canvas);
    // Each change is drawn, then nothing changes for 0.3 s, about 18 ticks: a
    // tick that repainted would show as many paints asked for. The window
    // system's own paints are left out of the count, and one paint asked for
    // by a tick arriving after another one is allowed.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a sample appended", [&] { canvas->newTraceData[0].emplace_back(0.5, 1.0); }},
        {"a list cleared", [&] { canvas->newTraceData[0].clear(); }},
        {"a channel switched on in the instrument", [&] { Vantor_set_ChX_on(Vantor, 2, true); }},
        {"the trigger switched on", [&] { frame->tcPanel->TurnOn(); }},
        {"the trigger level moved", [&] { Vantor_set_trigger_level(Vantor, 0.5); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        const int before = counter.paints;
        EXPECT_TRUE(PumpUntil([&] { return counter.paints > before; })) << what;
        const int settled = asked.paints;
        PumpFor(0.3);
        EXPECT_LE(asked.paints, settled + 1) << "still repainting after " << what;
    }
}

// With nothing changing the canvas neither draws nor ticks: nothing wakes the
// GUI thread for it. Each kind of change draws, and then it is quiet again.
TEST_F(Canvas, QuietCanvasStopsTickingAndEveryKindOfChangeRepaints) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    auto quiet = [&] { return !canvas->refreshTimer->IsRunning() && !canvas->RepaintAsked(); };
    {
        // The canvas sees the input switched on only once events are handled:
        // until its frame is drawn, the canvas looks quiet without being so.
        PaintCounter counter(canvas);
        Vantor_set_ChX_on(Vantor, 1, true);
        ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; })) << "the input switched on was not drawn";
    }
    ASSERT_TRUE(PumpUntil(quiet)) << "the ticks never stopped";
    const unsigned long framesBefore = canvas->FramesAsked();
    PumpFor(0.3);
    EXPECT_EQ(canvas->FramesAsked(), framesBefore) << "a quiet canvas drew again";
    EXPECT_FALSE(canvas->refreshTimer->IsRunning()) << "a quiet canvas kept ticking";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"samples appended on the GUI thread", [&] { canvas->newTraceData[0].emplace_back(0.25, 1.0); }},
        {"a list cleared", [&] { canvas->newTraceData[0].clear(); }},
        {"an input's scale", [&] { frame->icPanels[0]->mVdiv = 500; }},
        {"an input switched on in the instrument", [&] { Vantor_set_ChX_on(Vantor, 2, true); }},
        {"the cursors switched on", [&] { canvas->cursors.on = true; }},
        {"a cursor moved", [&] { canvas->cursors.seconds[1] = VantorGraphGL::ScreenSeconds() / 3; }},
        {"the window resized", [&] { frame->SetSize(frame->GetSize() + wxSize(40, 30)); }},
    };
    for (const auto& [what, change] : changes) {
        PaintCounter counter(canvas);
        change();
        EXPECT_TRUE(PumpUntil([&] { return counter.paints > 0; })) << "no repaint after " << what;
        EXPECT_TRUE(PumpUntil(quiet)) << "still ticking after " << what;
    }
}

// Samples handed over by another thread wake the GUI thread by themselves: a
// quiet canvas asks for a paint after handling only its queued events, with
// no idle processing (which compares the frame's inputs on every pass).
TEST_F(Canvas, SamplesFromAnotherThreadWakeAQuietCanvas) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_ChX_on(Vantor, 1, true);
    ASSERT_TRUE(PumpUntil([&] { return !canvas->refreshTimer->IsRunning() && !canvas->RepaintAsked(); }));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        std::thread handOver([&] {
            for (int i = 0; i < 64; ++i)
                canvas->newTraceData[0].emplace_back(i / 64.0, 0.5 + round);
        });
        handOver.join();
        bool woken = false;
        for (int i = 0; i < 5000 && !woken; ++i) {
            wxTheApp->ProcessPendingEvents();
            woken = canvas->refreshTimer->IsRunning();
            if (!woken)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(woken) << "the hand-over did not wake the canvas";
        const unsigned long frames = canvas->FramesAsked();
        ASSERT_TRUE(PumpUntil([&] { return canvas->FramesAsked() > frames; })) << "and it drew nothing";
        ASSERT_TRUE(PumpUntil([&] { return !canvas->refreshTimer->IsRunning(); })) << "nor went quiet again";
    }
}

// While a message hides the canvas its timer does not tick; shown again it
// draws the lists as they are then.
TEST_F(Canvas, HiddenCanvasDoesNotTickAndDrawsTheCurrentListsWhenShownAgain) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_ChX_on(Vantor, 1, true);
    {
        PaintCounter shown(canvas);
        canvas->newTraceData[0].emplace_back(0.0, 1.0);
        ASSERT_TRUE(PumpUntil([&] { return shown.paints > 0; })) << "the shown canvas's ticks draw a change";
    }
    frame->mPanel->SetMessage("hidden", -1);
    EXPECT_FALSE(canvas->refreshTimer->IsRunning());
    EXPECT_TRUE(canvas->renderLoopOn);

    PaintCounter counter(canvas);
    for (int i = 0; i <= 100; ++i)
        canvas->newTraceData[0].emplace_back(i / 100.0, 1.0);
    // A tick of the shown canvas draws such a change; hidden, none comes.
    PumpFor(0.3);
    EXPECT_EQ(counter.paints, 0);

    frame->mPanel->ClearMessage();
    EXPECT_TRUE(canvas->refreshTimer->IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; })) << "shown again, the canvas never drew";
    const Frame f(canvas);
    const int x = static_cast<int>(canvas->xmid) + 7;
    const double row = RowOfVolts(1, 1.0);
    EXPECT_TRUE(f.IsTint(x, static_cast<int>(row), frame->chColors[0]) ||
                f.IsTint(x, static_cast<int>(row) - 1, frame->chColors[0]))
        << "channel 1's trace at 1 V";

    // The render loop switched off while hidden stays off when shown.
    frame->mPanel->SetMessage("hidden", -1);
    canvas->ActivateRenderLoop(false);
    frame->mPanel->ClearMessage();
    EXPECT_FALSE(canvas->refreshTimer->IsRunning());
    canvas->ActivateRenderLoop(true);
    EXPECT_TRUE(canvas->refreshTimer->IsRunning());
}

// Roll at 500 ms/div: a step on input 3 comes in at the right edge and moves
// left, newest sample at the edge, as on a chart recorder.
TEST_F(Canvas, RollBringsAStepInAtTheRightEdgeAndScrollsItLeft) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_P1_P2_duty_percentages(Vantor, 100, 100);  // P1 on: a steady 3.3 V on input 3
    frame->icPanels[2]->TurnOn();
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
    SetTimeBase(2);
    ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
    ASSERT_TRUE(PumpUntil([&] { return canvas->newTraceData[2].size() > 200; })) << "some 0 V first";
    Vantor_set_PX_on(Vantor, 1, true);

    const wxColour colour = frame->chColors[2];
    // The leftmost column of the trace at 3.3 V, -1 while there is none.
    auto stepAt = [&](const Frame& f) {
        const int row = static_cast<int>(RowOfVolts(3, 3.3));
        for (int x = 0; x < f.w; ++x) {
            if (f.IsTint(x, row, colour) || f.IsTint(x, row - 1, colour) || f.IsTint(x, row + 1, colour))
                return x;
        }
        return -1;
    };
    int entered = -1;
    ASSERT_TRUE(PumpUntil([&] { return (entered = stepAt(Frame(canvas))) >= 0; }));
    EXPECT_GT(entered, canvas->left + 0.9 * canvas->width) << "in at the right edge";
    int later = -1;
    ASSERT_TRUE(PumpUntil([&] { return (later = stepAt(Frame(canvas))) < entered - canvas->width / 20; }));
    const Frame f(canvas);
    const int high = static_cast<int>(RowOfVolts(3, 3.3));
    EXPECT_TRUE(f.IsTint(f.w - 3, high, colour) || f.IsTint(f.w - 3, high - 1, colour) ||
                f.IsTint(f.w - 3, high + 1, colour))
        << "the newest samples stay at the right edge";
}

// Roll changes the picture only where it applies, and leaves it pixel for
// pixel as it was once off again.
TEST_F(Canvas, RollOffOrNotApplyingLeavesThePictureAsItWasPixelForPixel) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_ChX_on(Vantor, 1, true);
    // A sweep part drawn: the new list up to 60 %, the rest of the last one after it.
    for (int i = 0; i < 2400; ++i) {
        const double x = i / 2399.0;
        plotDataList& list = x < 0.6 ? canvas->newTraceData[0] : canvas->oldTraceData[0];
        list.emplace_back(x, 1.5 * std::sin(40 * x));
    }
    struct Case {
        int timeBase;
        bool trigger;
        bool rolls;
    };
    for (const Case& c :
         {Case{2, false, true}, Case{4, false, true}, Case{5, false, false}, Case{2, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "time base " << c.timeBase << (c.trigger ? ", trigger on" : ""));
        SetTimeBase(c.timeBase);
        if (c.trigger)
            frame->tcPanel->TurnOn();
        const Frame off(canvas);
        ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
        ASSERT_EQ(canvas->RollsNow(), c.rolls);
        EXPECT_EQ(Frame(canvas).pixels != off.pixels, c.rolls);
        ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
        EXPECT_EQ(Frame(canvas).pixels, off.pixels) << "roll off again";
        if (c.trigger)
            frame->tcPanel->TurnOff();
    }
}

// A sweep of 19 200 samples is drawn reduced to its pixel columns' extremes:
// the picture is the full strip's, a one-sample glitch included, and rolled.
// (Zoomed in, the zoom's own tests check the trace against its samples.)
TEST_F(Canvas, ReducedTracesDrawTheFullStripsPictureGlitchIncluded) {
    ASSERT_NO_FATAL_FAILURE(SetUpQuietScreen());
    Vantor_set_ChX_on(Vantor, 1, true);
    Vantor_set_ChX_on(Vantor, 2, true);
    // Input 1 a fast sine under noise, many samples a column; input 2 flat at
    // -2 V but for one sample at +2 V. The sweep in progress up to 60 %, the
    // rest of the last one after it.
    const int samples = 19200;
    const int glitch = 12345;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.15);
    for (int i = 0; i < samples; ++i) {
        const double x = i / double(samples - 1);
        plotDataList* lists = x < 0.6 ? canvas->newTraceData : canvas->oldTraceData;
        lists[0].emplace_back(x, 2 + std::sin(2 * M_PI * 60 * x) + noise(random));
        lists[1].emplace_back(x, i == glitch ? 2.0 : -2.0);
    }
    std::vector<unsigned char> unrolled;
    for (const bool roll : {false, true}) {
        SCOPED_TRACE(roll ? "rolled" : "whole");
        if (roll) {
            SetTimeBase(2);
            ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
            ASSERT_TRUE(canvas->RollsNow());
        }
        canvas->reduceTraces = true;
        const Frame reduced(canvas);
        canvas->reduceTraces = false;
        const Frame full(canvas);
        canvas->reduceTraces = true;

        int differing = 0, traced = 0;
        for (int y = 0; y < full.h; ++y) {
            for (int x = 0; x < full.w; ++x) {
                differing += reduced.At(x, y) != full.At(x, y);
                traced += full.At(x, y) == frame->chColors[0] || full.At(x, y) == frame->chColors[1];
            }
        }
        EXPECT_GT(traced, full.w) << "the traces are drawn";
        EXPECT_LE(differing, traced / 500) << differing << " of " << traced << " trace pixels differ";

        if (!roll) {
            const double x = canvas->PositionToX(double(glitch) / (samples - 1));
            const double top = RowOfVolts(2, 2.0);
            bool drawn = false;
            for (int column = static_cast<int>(x) - 1; column <= static_cast<int>(x) + 1; ++column)
                drawn = drawn || reduced.RowNearIs(top, column, frame->chColors[1]);
            EXPECT_TRUE(drawn) << "the glitch reaches +2 V at column " << x;
        } else {
            EXPECT_NE(reduced.pixels, unrolled) << "rolled, the picture moved";
            ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
        }
        unrolled = reduced.pixels;
    }
}
