// The frequency response canvas read back after a sweep of a circuit whose
// response is known in closed form: each view drawn where the circuit puts
// it (the corner of a low-pass at the column of 1 kHz in both Bode panes, its
// Nyquist curve on the circle through 0 and 1, the phase of a delay straight
// on a linear axis), the markers, the cursor and a kept reference sweep in
// colours of their own, and a window that stays quiet once the sweep is done.
#include <wx/event.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "VantorSim.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "common/findFeature.h"
#include "frequencyResponse/frequencyResponseFeature.h"
#include "mainframe.h"
#include "pump.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double LowpassDb(double hz, double cornerHz) {
    return -10 * std::log10(1 + (hz / cornerHz) * (hz / cornerHz));
}

/// A pixel of `colour` within `reach` pixels of (x, y).
bool Near(const Frame& f, double x, double y, const wxColour& colour, int reach = 2) {
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = cx + dx;
            const int py = cy + dy;
            if (px >= 0 && py >= 0 && px < f.w && py < f.h && f.At(px, py) == colour)
                return true;
        }
    }
    return false;
}

/// The rows of `pane` whose pixel at the column of `x` (either column a line
/// there can land on) is `colour`, as a fraction of its height; the most of
/// the columns up to `reach` pixels either side.
double ColumnShare(const Frame& f, const ResponseCanvas::Pane& pane, double x, const wxColour& colour,
                   int reach = 0) {
    double most = 0.0;
    for (int dx = -reach; dx <= reach; ++dx) {
        int rows = 0;
        int shown = 0;
        for (int y = static_cast<int>(pane.top) + 2; y < static_cast<int>(pane.bottom) - 1; ++y) {
            ++rows;
            shown += f.ColumnNearIs(x + dx, y, colour);
        }
        most = std::max(most, rows ? static_cast<double>(shown) / rows : 0.0);
    }
    return most;
}

/// `colour` at `alpha` over the background, as the canvas blends a reference.
wxColour Faint(const wxColour& colour, int alpha) {
    auto mix = [alpha](int c, int under) { return (c * alpha + under * (255 - alpha) + 127) / 255; };
    return wxColour(mix(colour.Red(), kBackground.Red()), mix(colour.Green(), kBackground.Green()),
                    mix(colour.Blue(), kBackground.Blue()));
}

bool FaintNear(const Frame& f, double x, double y, const wxColour& colour, int reach) {
    const wxColour faint = Faint(colour, 140);
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const wxColour p = f.At(cx + dx, cy + dy);
            if (std::abs(p.Red() - faint.Red()) <= 3 && std::abs(p.Green() - faint.Green()) <= 3 &&
                std::abs(p.Blue() - faint.Blue()) <= 3)
                return true;
        }
    }
    return false;
}

struct Plan {
    double startHz, stopHz;
    int points;   ///< a decade's, or in all on a linear axis
    bool linear;  ///< a linear sweep
};

class ResponsePictures : public AppTest {
protected:
    void Open(const std::string& sim) {
        ASSERT_NO_FATAL_FAILURE(Launch("speed=20," + sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        ASSERT_TRUE(RunMenu(frame, Vantor_Frequency_Response));
        window = FindFeature<FrequencyResponseFeature>(*frame)->Window();
        ASSERT_NE(window, nullptr);
        canvas = window->canvas;
        traceColour = frame->chColors[1];
    }

    void Sweep(const Plan& plan) {
        window->startField->SetValue(plan.startHz);
        window->stopField->SetValue(plan.stopHz);
        ASSERT_TRUE(Choose(window->spacingChoice, plan.linear ? 1 : 0));
        ASSERT_TRUE(Choose(window->densityChoice, plan.linear ? 1 : 0));
        window->pointsField->SetValue(plan.points);
        ASSERT_TRUE(Click(window->startButton));
        ASSERT_TRUE(PumpUntil([&] { return !window->Sweeping(); }, 90)) << RecentCalls();
        ASSERT_EQ(window->Ending(), SweepEnding::Finished);
    }

    Frame ReadBack() { return Frame(canvas, canvas->context, canvas->graphWidth(), canvas->graphHeight()); }

    /// The frequency at pixel column `x` of a frequency pane.
    static double HertzAt(const ResponseCanvas::Pane& p, double x) {
        const double t = (x - p.left) / (p.right - p.left);
        return p.logX ? p.xLow * std::pow(p.xHigh / p.xLow, t) : p.xLow + t * (p.xHigh - p.xLow);
    }

    FrequencyResponseWindow* window = nullptr;
    ResponseCanvas* canvas = nullptr;
    wxColour traceColour;
};

struct View {
    const char* name;
    const char* dut;
    Plan plan;
    ResponseView view;
    /// Checks the frame; the canvas's panes as drawn, the sweep's trace colour.
    std::function<void(const Frame&, const ResponseCanvas&, const wxColour&)> check;
};

class ResponseViews : public ResponsePictures, public ::testing::WithParamInterface<View> {};

TEST_P(ResponseViews, DrawTheCircuitWhereItsClosedFormPutsIt) {
    const View& view = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(std::string("dut=") + view.dut));
    ASSERT_TRUE(Choose(window->viewChoice, static_cast<int>(view.view)));
    ASSERT_NO_FATAL_FAILURE(Sweep(view.plan));
    const Frame f = ReadBack();
    ASSERT_EQ(f.w, static_cast<int>(canvas->GetSize().x * canvas->GetContentScaleFactor()));
    view.check(f, *canvas, traceColour);
}

void CheckBodeCorner(const Frame& f, const ResponseCanvas& canvas, const wxColour& trace) {
    ASSERT_EQ(canvas.Panes().size(), 2u);
    const ResponseCanvas::Pane& gain = canvas.Panes()[0];
    const ResponseCanvas::Pane& phase = canvas.Panes()[1];
    // One frequency axis: 1 kHz at the same column in both.
    const double corner = gain.X(1000.0);
    EXPECT_NEAR(phase.X(1000.0), corner, 1e-9);
    EXPECT_LT(gain.bottom, phase.top);
    // The corner: −3.01 dB over −45°, with the −3 dB marker's line through
    // both (3.01 dB under the gain at 100 Hz, which lies 1 % above 1 kHz).
    EXPECT_TRUE(Near(f, corner, gain.Y(-3.0103), trace)) << "no gain at the corner";
    EXPECT_TRUE(Near(f, corner, phase.Y(-45.0), trace)) << "no phase at the corner";
    const wxColour marker = ResponseCanvas::markerColour;
    EXPECT_GT(ColumnShare(f, gain, corner, marker, 2), 0.8);
    EXPECT_GT(ColumnShare(f, phase, corner, marker, 2), 0.8);
    // No marker where the circuit has none, and no curve far under the corner.
    EXPECT_EQ(ColumnShare(f, gain, gain.X(3000.0), marker, 2), 0.0);
    EXPECT_FALSE(Near(f, corner, gain.Y(-12.0), trace, 3));
    // Above the corner, on a point of the sweep: −20 dB a decade, nearly.
    const double above = std::pow(10.0, 3.7);
    EXPECT_TRUE(Near(f, gain.X(above), gain.Y(LowpassDb(above, 1000.0)), trace));
}

void CheckNyquistCircle(const Frame& f, const ResponseCanvas& canvas, const wxColour& trace) {
    ASSERT_EQ(canvas.Panes().size(), 1u);
    const ResponseCanvas::Pane& p = canvas.Panes()[0];
    // One unit as long on both axes, so the circle is drawn round.
    const double perUnit = p.X(1.0) - p.X(0.0);
    EXPECT_NEAR(p.Y(0.0) - p.Y(1.0), perUnit, 1e-6 * perUnit);
    const double cx = p.X(0.5);
    const double cy = p.Y(0.0);
    const double radius = 0.5 * perUnit;
    ASSERT_GT(radius, 40.0);
    int onCircle = 0;
    int off = 0;
    for (int y = static_cast<int>(p.top); y <= static_cast<int>(p.bottom); ++y) {
        for (int x = static_cast<int>(p.left); x <= static_cast<int>(p.right); ++x) {
            if (f.At(x, y) != trace)
                continue;
            const double away = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            (away <= 3.0 ? onCircle : off) += 1;
        }
    }
    EXPECT_EQ(off, 0) << onCircle << " pixels on the circle";
    // From −5.7° at 100 Hz to −84° at 10 kHz: most of the lower half circle.
    EXPECT_GT(onCircle, 0.8 * radius * kPi * 0.85);
    EXPECT_TRUE(Near(f, p.X(0.5), p.Y(-0.5), trace, 3)) << "no 1 kHz point at the circle's bottom";
}

void CheckDelayPhaseStraight(const Frame& f, const ResponseCanvas& canvas, const wxColour& trace) {
    ASSERT_EQ(canvas.Panes().size(), 2u);
    const ResponseCanvas::Pane& phase = canvas.Panes()[1];
    EXPECT_FALSE(phase.logX);
    // −360° f τ: a line from (100 Hz, −3.6°) to (10 kHz, −360°).
    auto lineY = [&](double x) {
        return phase.Y(
            -360.0 * 1e-4 *
            (phase.xLow + (x - phase.left) / (phase.right - phase.left) * (phase.xHigh - phase.xLow)));
    };
    int off = 0;
    int missing = 0;
    for (int x = static_cast<int>(phase.left) + 3; x < static_cast<int>(phase.right) - 2; ++x) {
        missing += !Near(f, x, lineY(x + 0.5), trace, 2);
        for (int y = static_cast<int>(phase.top); y <= static_cast<int>(phase.bottom); ++y)
            off += f.At(x, y) == trace && std::abs(y + 0.5 - lineY(x + 0.5)) > 3.0;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(off, 0);

    // Its gain is 0 dB throughout: drawn flat, not its noise magnified.
    const ResponseCanvas::Pane& gain = canvas.Panes()[0];
    int offFlat = 0;
    int onFlat = 0;
    for (int x = static_cast<int>(gain.left) + 1; x < static_cast<int>(gain.right); ++x) {
        for (int y = static_cast<int>(gain.top) + 1; y < static_cast<int>(gain.bottom); ++y) {
            if (f.At(x, y) == trace)
                (std::abs(y + 0.5 - gain.Y(0.0)) > 2.0 ? offFlat : onFlat) += 1;
        }
    }
    EXPECT_EQ(offFlat, 0);
    EXPECT_GT(onFlat, 0.9 * (gain.right - gain.left));
}

void CheckNicholsCorner(const Frame& f, const ResponseCanvas& canvas, const wxColour& trace) {
    ASSERT_EQ(canvas.Panes().size(), 1u);
    const ResponseCanvas::Pane& p = canvas.Panes()[0];
    // Gain against phase: the corner at (−45°, −3.01 dB), 10 kHz at (−84.3°, −20.04 dB).
    EXPECT_TRUE(Near(f, p.X(-45.0), p.Y(-3.0103), trace));
    EXPECT_TRUE(Near(f, p.X(-std::atan(10.0) * 180 / kPi), p.Y(LowpassDb(10000.0, 1000.0)), trace));
    EXPECT_FALSE(Near(f, p.X(-45.0), p.Y(-12.0), trace, 3));
}

void CheckGroupDelayFlat(const Frame& f, const ResponseCanvas& canvas, const wxColour& trace) {
    ASSERT_EQ(canvas.Panes().size(), 1u);
    const ResponseCanvas::Pane& p = canvas.Panes()[0];
    // 100 µs at every frequency: a flat line across the middle, not the
    // noise of the phase's slope magnified to fill the plot.
    EXPECT_NEAR(p.yLow, 0.9e-4, 0.01e-4);
    EXPECT_NEAR(p.yHigh, 1.1e-4, 0.01e-4);
    for (double hz : {300.0, 1000.0, 3000.0})
        EXPECT_TRUE(Near(f, p.X(hz), p.Y(1e-4), trace, 3)) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Views, ResponseViews,
                         ::testing::Values(View{"BodeOfALowpass",
                                                "2 a1 lowpass 1k",
                                                {100, 10000, 10, false},
                                                ResponseView::Bode,
                                                CheckBodeCorner},
                                           View{"NyquistOfALowpass",
                                                "2 a1 lowpass 1k",
                                                {100, 10000, 10, false},
                                                ResponseView::Nyquist,
                                                CheckNyquistCircle},
                                           View{"NicholsOfALowpass",
                                                "2 a1 lowpass 1k",
                                                {100, 10000, 10, false},
                                                ResponseView::Nichols,
                                                CheckNicholsCorner},
                                           View{"PhaseOfADelayOnALinearAxis",
                                                "2 a1 delay 0.0001",
                                                {100, 10000, 21, true},
                                                ResponseView::Bode,
                                                CheckDelayPhaseStraight},
                                           View{"GroupDelayOfADelay",
                                                "2 a1 delay 0.0001",
                                                {100, 10000, 10, false},
                                                ResponseView::GroupDelay,
                                                CheckGroupDelayFlat}),
                         [](const ::testing::TestParamInfo<View>& info) { return info.param.name; });

// A reference kept from a sweep of a 1 kHz low-pass, the live sweep of a
// 3 kHz one: each at its own gain at 1 kHz, the reference fainter.
TEST_F(ResponsePictures, AKeptReferenceStaysBesideTheLiveSweepInAColourOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(Open("dut=2 a1 lowpass 1k"));
    const Plan plan{100, 10000, 10, false};
    ASSERT_NO_FATAL_FAILURE(Sweep(plan));
    ASSERT_TRUE(Click(window->keepButton));
    vantor_sim::command("dut 2 a1 lowpass 3k");
    ASSERT_NO_FATAL_FAILURE(Sweep(plan));
    const Frame f = ReadBack();
    const ResponseCanvas::Pane& gain = canvas->Panes()[0];
    const double x = gain.X(1000.0);
    EXPECT_TRUE(FaintNear(f, x, gain.Y(-3.0103), traceColour, 6)) << "no reference at the 1 kHz corner";
    EXPECT_FALSE(Near(f, x, gain.Y(-3.0103), traceColour, 3)) << "the live colour at the reference's corner";
    EXPECT_TRUE(Near(f, x, gain.Y(LowpassDb(1000.0, 3000.0)), traceColour));
    EXPECT_FALSE(FaintNear(f, x, gain.Y(LowpassDb(1000.0, 3000.0)), traceColour, 2));

    ASSERT_TRUE(Click(window->clearButton));
    EXPECT_FALSE(FaintNear(ReadBack(), x, gain.Y(-3.0103), traceColour, 6)) << "the reference outlived Clear";
}

// The pointer over the plot puts the cursor there in both Bode panes and
// reads the sweep under it.
TEST_F(ResponsePictures, TheCursorFollowsThePointerAndReadsTheSweepUnderIt) {
    ASSERT_NO_FATAL_FAILURE(Open("dut=2 a1 lowpass 1k"));
    ASSERT_NO_FATAL_FAILURE(Sweep({100, 10000, 10, false}));
    ASSERT_TRUE(Repainted(canvas));
    const ResponseCanvas::Pane gain = canvas->Panes()[0];
    const double scale = canvas->GetContentScaleFactor();
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(canvas);
    motion.m_x = static_cast<int>(std::lround(gain.X(2000.0) / scale));
    motion.m_y = static_cast<int>((gain.top + gain.bottom) / 2 / scale);
    canvas->GetEventHandler()->ProcessEvent(motion);
    const double hz = HertzAt(gain, motion.m_x * scale);
    ASSERT_TRUE(canvas->Picture().cursorHz);
    EXPECT_NEAR(*canvas->Picture().cursorHz, hz, 1e-6 * hz);

    const Frame f = ReadBack();
    for (const ResponseCanvas::Pane& pane : canvas->Panes())
        EXPECT_GT(ColumnShare(f, pane, pane.X(hz), ResponseCanvas::cursorColour, 1), 0.8);
    const std::string text = window->cursorText->GetLabel().utf8_string();
    const double shownHz = std::stod(text) * 1000.0;
    EXPECT_NEAR(shownHz, hz, 1.0) << text;
    const std::size_t db = text.find("Ch2 ");
    ASSERT_NE(db, std::string::npos) << text;
    EXPECT_NEAR(std::stod(text.substr(db + 4)), LowpassDb(hz, 1000.0), 0.2) << text;
}

struct LoopGain {
    const char* name;
    const char* dut;
    double volts;        ///< the stimulus, small enough that the gain does not clip the input
    double crossoverHz;  ///< where the gain falls through 0 dB; 0 for none
};

class MarginsInNoise : public ResponsePictures, public ::testing::WithParamInterface<LoopGain> {};

// With noise on, a low-pass's plateau wanders over and under 0 dB: no gain
// crossover is found in it (that the noise does cross the level, the
// engine's test shows on a synthetic bench; here a run may or may not). An amplifier of 10 with a 1 kHz pole
// crosses at √99 kHz, with its phase margin there, listed and marked on the plot.
TEST_P(MarginsInNoise, TheGainCrossoverIsWhereTheGainLeavesZeroDecibels) {
    const LoopGain& loop = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(std::string("noise=0.05,dut=") + loop.dut));
    window->amplitudeField->SetValue(loop.volts);
    ASSERT_TRUE(Click(window->loopBox));
    ASSERT_NO_FATAL_FAILURE(Sweep({10, 20000, 10, false}));
    std::string crossover, margin;
    for (unsigned row = 0; row < window->markerTable->GetItemCount(); ++row) {
        if (window->markerTable->GetTextValue(row, 1) == "Phase margin") {
            crossover = window->markerTable->GetTextValue(row, 2).utf8_string();
            margin = window->markerTable->GetTextValue(row, 3).utf8_string();
        }
    }
    ASSERT_FALSE(crossover.empty()) << "no phase margin row";
    const Frame f = ReadBack();
    const ResponseCanvas::Pane& gain = canvas->Panes()[0];
    if (loop.crossoverHz == 0) {
        EXPECT_EQ(crossover, "\xe2\x80\x94");
        EXPECT_EQ(margin, "\xe2\x80\x94");
        return;
    }
    ASSERT_NE(crossover.find("kHz"), std::string::npos) << crossover;
    EXPECT_NEAR(std::stod(crossover) * 1000.0, loop.crossoverHz, 0.01 * loop.crossoverHz) << crossover;
    const double marginDeg = 180.0 - std::atan(loop.crossoverHz / 1000.0) * 180 / kPi;
    EXPECT_NEAR(std::stod(margin), marginDeg, 1.0) << margin;
    EXPECT_GT(ColumnShare(f, gain, gain.X(std::stod(crossover) * 1000.0), ResponseCanvas::markerColour, 2),
              0.8);
}

INSTANTIATE_TEST_SUITE_P(Loops, MarginsInNoise,
                         ::testing::Values(LoopGain{"LowpassPlateau", "2 a1 lowpass 1k", 1.0, 0.0},
                                           LoopGain{"AmplifierOfTen", "2 a1 amp 10 1k", 0.4,
                                                    1000.0 * std::sqrt(99.0)}),
                         [](const ::testing::TestParamInfo<LoopGain>& info) { return info.param.name; });

// Open and idle after a sweep, the window neither redraws its canvas nor
// takes a timer event while the main window goes on sweeping. (Paints the
// toolkit sends as other windows on the display uncover it are not counted.)
TEST_F(ResponsePictures, TheIdleWindowRedrawsNothingAndTicksNoTimer) {
    ASSERT_NO_FATAL_FAILURE(Open("dut=2 a1 lowpass 1k"));
    ASSERT_NO_FATAL_FAILURE(Sweep({100, 10000, 5, false}));
    const unsigned redrawsAtEnd = canvas->redraws;
    ASSERT_TRUE(Repainted(canvas));
    PumpFor(0.5);  // what the sweep's end asked for
    const int sweepsBefore = SweepsCompleted();
    const unsigned redrawsBefore = canvas->redraws;
    const unsigned ticksBefore = window->timerTicks;
    PumpFor(1.0);
    EXPECT_EQ(canvas->redraws, redrawsBefore);
    EXPECT_EQ(canvas->redraws, redrawsAtEnd) << "redrawn after the sweep's end";
    EXPECT_EQ(window->timerTicks, ticksBefore);
    EXPECT_GT(SweepsCompleted(), sweepsBefore) << "the main window stopped sweeping: nothing was shown";
}

}  // namespace
