// The badge in the canvas's top right corner that names the display modes on,
// read back from the canvas: its text and tones for each combination of
// modes, where it sits, the warning for averaging without a trigger, and
// nothing at all (pixel for pixel) at the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "dataManager.h"
#include "displayModes/displayModeLayer.h"
#include "displayModes/displayModes.h"
#include "displayModes/triggerStatusLayer.h"
#include "featureAccess.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "persistenceImage.h"
#include "runControl.h"
#include "triggerControl.h"

// Failure messages show a part as its text and tone.
void PrintTo(const DisplayModeLayer::Part& part, std::ostream* os) {
    static const char* const tones[] = {"active", "resting", "warning"};
    *os << '"' << part.text << "\" " << tones[static_cast<int>(part.tone)];
}

namespace {

using Tone = DisplayModeLayer::Tone;
using Lines = std::vector<DisplayModeLayer::Line>;
using Modes = DisplayModeLayer::Modes;

bool IsWhite(const wxColour& p) {
    return p.Red() > 200 && p.Green() > 200 && p.Blue() > 200;
}
/// The warning's amber, full or partly covering the background.
bool IsAmber(const wxColour& p) {
    return p.Red() > 150 && p.Green() > 0.45 * p.Red() && p.Green() < 0.85 * p.Red() && p.Blue() < 80;
}

/// Pixels of `f` inside `box` for which `is` holds.
template <typename Test>
int CountIn(const Frame& f, const wxRect& box, Test is) {
    int count = 0;
    for (int y = std::max(box.GetTop(), 0); y <= box.GetBottom() && y < f.h; ++y) {
        for (int x = std::max(box.GetLeft(), 0); x <= box.GetRight() && x < f.w; ++x)
            count += is(f.At(x, y));
    }
    return count;
}

class ModeBadge : public AppTest {
protected:
    /// Connected, stopped, input 1 alone and a still trace of it drawn.
    void SetUpStillTrace() {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({});
        canvas = frame->graphPanel;
        badge = DisplayModesOf(frame)->indicator;
        Vantor_set_ChX_on(Vantor, 1, true);
        for (int i = 0; i < 2400; ++i) {
            const double x = i / 2399.0;
            // Up to the top of the plot, under where the badge goes.
            canvas->newTraceData[0].emplace_back(x, 7.9 * std::sin(40 * x));
        }
        ASSERT_TRUE(PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }));
        ASSERT_TRUE(PumpUntilIdle());
    }

    /// Input 1 sees A1's 1 V sine at 1 kHz; sweeps of 1 ms/div.
    void SetUpSine() {
        ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
        ASSERT_TRUE(WaitConnected());
        StopWithInputsOn({1});
        SetTimeBase(10);
        Vantor_set_AX_frequency_in_hz(Vantor, 1, 1000);
        Vantor_set_AX_amplitude(Vantor, 1, 1.0);
        Vantor_set_AX_unipolar(Vantor, 1, false);
        Vantor_set_AX_on(Vantor, 1, true);
        canvas = frame->graphPanel;
        badge = DisplayModesOf(frame)->indicator;
    }

    /// Runs until `sweeps` are in the average, then stops, so that the
    /// picture read back is the one the badge was composed for.
    void AverageThenStop(long sweeps) {
        ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
        ASSERT_TRUE(PumpUntil([&] { return DisplayModesOf(frame)->AveragedSweeps() >= sweeps; }));
        frame->rcPanel->SetSelection(2);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
        ASSERT_TRUE(PumpUntilIdle());
    }

    double Margin() const { return VantorGraphGL::LineWidth(6.0); }

    VantorGraphGL* canvas = nullptr;
    DisplayModeLayer* badge = nullptr;
};

}  // namespace

TEST(ModeBadgeText, NamesEachModeAsItActsNow) {
    const double infinite = PersistenceImage::kInfinite;
    struct Case {
        const char* what;
        Modes modes;
        Lines lines;
    };
    const Case cases[] = {
        {"defaults", Modes{}, {}},
        {"Normal, triggered", Modes{true, true, 0, 0, 0, false}, {{{"Normal", Tone::Active}}}},
        {"Normal, trigger off: nothing to discard",
         Modes{true, false, 0, 0, 0, false},
         {{{"Normal", Tone::Resting}}}},
        {"half a second", Modes{false, true, 0.5, 0, 0, false}, {{{"Persist 0.5 s", Tone::Active}}}},
        {"Infinite", Modes{false, true, infinite, 0, 0, false}, {{{"Persist \xE2\x88\x9E", Tone::Active}}}},
        {"filling", Modes{false, true, 0, 64, 12, false}, {{{"Avg 12/64", Tone::Active}}}},
        {"past its depth", Modes{false, true, 0, 64, 300, false}, {{{"Avg 64/64", Tone::Active}}}},
        {"untriggered",
         Modes{false, false, 0, 16, 0, false},
         {{{"Avg 0/16", Tone::Active}}, {{"Avg: trigger off", Tone::Warning}}}},
        {"all three, in the menu's order",
         Modes{true, true, 2, 256, 5, false},
         {{{"Normal", Tone::Active}, {"Persist 2 s", Tone::Active}, {"Avg 5/256", Tone::Active}}}},
        {"rolling: nothing averaged or kept, no warning",
         Modes{true, false, 10, 8, 0, true},
         {{{"Normal", Tone::Resting}, {"Persist 10 s", Tone::Resting}, {"Avg 8", Tone::Resting}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines lines = DisplayModeLayer::Compose(c.modes);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t l = 0; l < lines.size(); ++l) {
            EXPECT_EQ(DisplayModeLayer::Text(lines[l]), DisplayModeLayer::Text(c.lines[l]));
            EXPECT_TRUE(lines[l] == c.lines[l]) << "tones of line " << l;
        }
    }
}

// Each mode, chosen on a still picture, adds only its badge in the corner;
// back at its default the picture is what it was, pixel for pixel, as it is
// at the defaults before any mode was chosen.
TEST_F(ModeBadge, EachModeAddsOnlyItsBadgeAndTheDefaultsDrawNone) {
    ASSERT_NO_FATAL_FAILURE(SetUpStillTrace());
    frame->tcPanel->TurnOn();
    ASSERT_TRUE(PumpUntilIdle());
    const Frame defaults(canvas);
    EXPECT_TRUE(badge->Shown().empty());
    EXPECT_TRUE(badge->DrawnBox().IsEmpty());

    struct Case {
        int on, off;
        const char* text;
        int linesDown;  ///< under the trigger status's line in Normal
    };
    for (const Case& c : {Case{Vantor_Trigger_Normal, Vantor_Trigger_Auto, "Normal", 1},
                          Case{Vantor_Persistence_Two_Seconds, Vantor_Persistence_Off, "Persist 2 s", 0},
                          Case{Vantor_Average_64, Vantor_Average_Off, "Avg 0/64", 0}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ChooseMenuItem(frame, c.on));
        const Frame on(canvas);
        ASSERT_EQ(badge->Shown().size(), 1u);
        EXPECT_EQ(DisplayModeLayer::Text(badge->Shown()[0]), c.text);

        const wxRect box = badge->DrawnBox();
        ASSERT_FALSE(box.IsEmpty());
        const double px = VantorGraphGL::LineWidth(1);
        EXPECT_GT(box.height, 9 * px) << "the canvas's font at the screen's scale";
        EXPECT_LT(box.height, 30 * px);
        EXPECT_NEAR(box.GetRight() + 1, canvas->right - Margin(), 1.0);
        EXPECT_NEAR(box.y, canvas->top + Margin() + c.linesDown * box.height, 1.0);
        EXPECT_GT(CountIn(on, box, IsWhite), 10) << "white text";

        int changed = 0, outside = 0;
        for (int y = 0; y < on.h; ++y) {
            for (int x = 0; x < on.w; ++x) {
                if (on.At(x, y) != defaults.At(x, y)) {
                    ++changed;
                    outside += !box.Contains(x, y);
                }
            }
        }
        EXPECT_GT(changed, 10);
        EXPECT_EQ(outside, 0) << "only the badge changes the picture";

        ASSERT_TRUE(ChooseMenuItem(frame, c.off));
        EXPECT_TRUE(Frame(canvas).pixels == defaults.pixels) << "back at the default";
        EXPECT_TRUE(badge->DrawnBox().IsEmpty());
    }
}

// Averaging a free-running sine draws a ripple that looks like a signal: the
// badge warns in amber under the count until the trigger is on. In Normal the
// trigger status keeps the corner's first line, the badge under it.
TEST_F(ModeBadge, AveragingWithoutATriggerWarnsUntilTheTriggerIsOn) {
    ASSERT_NO_FATAL_FAILURE(SetUpSine());
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Average_16));
    ASSERT_NO_FATAL_FAILURE(AverageThenStop(16));
    const Frame warned(canvas);
    ASSERT_EQ(badge->Shown(), (Lines{{{"Avg 16/16", Tone::Active}}, {{"Avg: trigger off", Tone::Warning}}}));
    const wxRect box = badge->DrawnBox();
    wxRect first = box, second = box;
    first.height = box.height / 2;
    second.y += first.height;
    second.height -= first.height;
    EXPECT_GT(CountIn(warned, first, IsWhite), 10) << "the count in white";
    EXPECT_EQ(CountIn(warned, first, IsAmber), 0);
    EXPECT_GT(CountIn(warned, second, IsAmber), 10) << "the warning in amber";

    ASSERT_TRUE(Click(frame->tcPanel->ooButton));
    frame->triggerTab->SetLevel(0.0);
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Trigger_Normal));
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Average_16)) << "a fresh average, of triggered sweeps";
    ASSERT_NO_FATAL_FAILURE(AverageThenStop(16));
    const Frame triggered(canvas);
    ASSERT_EQ(DisplayModesOf(frame)->triggerStatus->Shown(), TriggerStatusLayer::Status::Triggered);
    ASSERT_EQ(badge->Shown(), (Lines{{{"Normal", Tone::Active}, {"Avg 16/16", Tone::Active}}}));
    const wxRect under = badge->DrawnBox();
    EXPECT_EQ(CountIn(triggered, under, IsAmber), 0) << "no warning";
    EXPECT_GT(CountIn(triggered, under, IsWhite), 10);
    const wxRect status(under.x, static_cast<int>(canvas->top), under.width,
                        under.y - static_cast<int>(canvas->top));
    EXPECT_GT(CountIn(triggered, status, IsWhite), 10) << "\"Trig'd\" above the badge, not under it";
}

// A rolling trace is no sweep to average: the badge greys the count out and
// drops the warning, which comes back with sweeps.
TEST_F(ModeBadge, WhileTheTraceRollsAveragingRestsWithoutAWarning) {
    ASSERT_NO_FATAL_FAILURE(SetUpStillTrace());
    SetTimeBase(2);
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Average_64));
    ASSERT_TRUE(PumpUntil([&] { return badge->Shown().size() == 2; })) << "the trigger is off: a warning";

    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
    ASSERT_TRUE(canvas->RollsNow());
    const Frame rolling(canvas);
    EXPECT_EQ(badge->Shown(), (Lines{{{"Avg 64", Tone::Resting}}}));
    const wxRect box = badge->DrawnBox();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_EQ(CountIn(rolling, box, IsWhite), 0) << "grey, not white";
    EXPECT_EQ(CountIn(rolling, box, IsAmber), 0);
    EXPECT_GT(CountIn(rolling, box, [](const wxColour& p) { return p.Red() > 110 && p.Blue() > 110; }), 10)
        << "grey text";

    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Roll));
    EXPECT_TRUE(PumpUntil([&] { return badge->Shown().size() == 2; })) << "sweeps again, the warning back";
}
