// The level tabs beside the canvas: where they are drawn, what a drag sends
// and how a tab pushed out of view comes back.
#include <wx/dcmemory.h>

#include <cmath>

#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"
#include "sliderEvents.h"

namespace {

/// What the toolkit does when the system takes the mouse grab away (GTK's
/// grab-broken signal): every window holding the capture is told it lost it.
struct ToolkitGrab : wxWindow {
    // NotifyCaptureLost is a protected static member of the toolkit's window class, so a derived
    // type is needed to reach it. No ToolkitGrab object is ever created.
    static void Break() { NotifyCaptureLost(); }
};

// Fixture that plays the mouse on a strip of tabs. The events are handed over directly and handled
// before the call returns, so a test can look at the drag state straight after Press, MoveTo or
// Release.
class Tabs : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        left = frame->leftShifterPanel;
        canvas = frame->graphPanel;
        // Levels are worked out by dividing by the row height, which must be above 0 before a test
        // computes with it.
        ASSERT_TRUE(PumpUntil([&] { return canvas->getRowHeight() > 0; }));
        // The drawn edges of a tab, which the hit test and TipOf read, are set by painting.
        ASSERT_TRUE(Repainted(left));
    }

    void Mouse(LevelShifter* strip, wxEventType type, int y, bool leftDown) {
        wxMouseEvent event(type);
        // The x position is fixed inside the strip, since the tests vary the height alone.
        event.m_x = ScaledX(20);
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }
    void Press(LevelShifter* strip, int y) { Mouse(strip, wxEVT_LEFT_DOWN, y, true); }
    void MoveTo(LevelShifter* strip, int y) { Mouse(strip, wxEVT_MOTION, y, true); }
    void Release(LevelShifter* strip, int y) { Mouse(strip, wxEVT_LEFT_UP, y, false); }

    // Halfway between the edges of the last paint; after a change of level the strip must be
    // repainted before this is meaningful.
    static double TipOf(const LevelShifterTab* tab) { return (tab->topDrawPixel + tab->bottomDrawPixel) / 2; }

    LevelShifter* left = nullptr;
    VantorGraphGL* canvas = nullptr;
};

}  // namespace

TEST_F(Tabs, ChannelTabIsDrawnInItsColourAtItsZeroLine) {
    LevelShifterTab* tab = frame->channelTabs[0];
    ASSERT_EQ(left->tabs, std::vector<LevelShifterTab*>{tab});
    // Level 0 belongs on the centre line of the canvas; the tip is drawn one pixel above it.
    EXPECT_DOUBLE_EQ(TipOf(tab), canvas->getYmid() - 1);
    EXPECT_DOUBLE_EQ(tab->bottomDrawPixel - tab->topDrawPixel, 16);

    wxBitmap bitmap(left->GetSize());
    {
        // The inner block ends the life of the device context, which frees the bitmap for the
        // conversion after it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(39, 39, 39)));
        dc.Clear();
        left->render(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    const int tip = static_cast<int>(TipOf(tab));
    auto at = [&](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    EXPECT_EQ(at(ScaledX(36), tip), frame->chColors[0]) << "the point reaches towards the canvas";
    // Two rows inside the top edge and, in the next check, two rows outside it: together they pin
    // the edge without depending on the exact border row.
    EXPECT_EQ(at(ScaledX(5), static_cast<int>(tab->topDrawPixel) + 2), frame->chColors[0]);
    EXPECT_EQ(at(ScaledX(5), static_cast<int>(tab->topDrawPixel) - 2), wxColour(39, 39, 39));
    EXPECT_EQ(at(1, tip), wxColour(39, 39, 39)) << "the flag starts 3 pixels in";
}

TEST_F(Tabs, DraggingOneDivisionUpShiftsTheChannelByOneDivision) {
    LevelShifterTab* tab = frame->channelTabs[0];
    InputControl* channel = frame->icPanels[0];
    const int start = static_cast<int>(TipOf(tab));
    // The row height can be a fraction, but the mouse moves by whole pixels.
    const int up = static_cast<int>(std::lround(canvas->getRowHeight()));
    const unsigned interruptions = frame->dManager->interruptions;
    vantor_sim::clearCallLog();

    Press(left, start);
    // dragTab holds an index into the tabs, -1 when nothing is dragged. It is static and thus
    // shared by the strips.
    EXPECT_EQ(LevelShifter::dragTab, 0);
    EXPECT_TRUE(left->HasCapture()) << "the drag holds the mouse";
    MoveTo(left, start - up);
    // Computed from the pixels really moved: with rows of 60.4 pixels and 2000 mV/div, 60 pixels
    // up give 60 / 60.4 * 2 = 1.987 V.
    const double expected = up / canvas->getRowHeight() * channel->mVdiv / 1000;
    EXPECT_DOUBLE_EQ(tab->level, expected);
    // The tolerance is the voltage of one pixel, the most that rounding the distance can cost.
    EXPECT_NEAR(tab->level, channel->mVdiv / 1000, channel->mVdiv / 1000 / canvas->getRowHeight());
    // mVmid is in millivolts and has the opposite sign: a tab raised by 2 V puts the middle of the
    // screen at -2000 mV. The instrument gets the same sign, in volts.
    EXPECT_DOUBLE_EQ(channel->mVmid, -1000 * expected);
    EXPECT_DOUBLE_EQ(SimState()["channels"][0]["level"].get<double>(), -expected);
    EXPECT_EQ(frame->dManager->interruptions, interruptions) << "the sweep restarts only at the release";

    // Let go far outside the strip: the captured mouse still ends the drag there.
    Release(left, -200);
    EXPECT_EQ(LevelShifter::dragTab, -1);
    EXPECT_FALSE(left->HasCapture());
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1);
    Release(left, start);
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1) << "a release without a drag does nothing";

    // The drag changed the level; the edges that TipOf reads follow with the next paint.
    ASSERT_TRUE(Repainted(left));
    EXPECT_NEAR(TipOf(tab), start - up, 1) << "the tab follows its new level";
}

TEST_F(Tabs, PressPicksOnlyStrictlyInsideATabAndTheLaterOfTwo) {
    Click(frame->icPanels[1]->ooButton);
    ASSERT_EQ(left->tabs.size(), 2u);
    // Fixed edges for the hit test, as a paint would have left them.
    for (LevelShifterTab* tab : left->tabs) {
        tab->topDrawPixel = 100;
        tab->bottomDrawPixel = 116;
    }
    struct Case {
        int y;
        int picked;
    };
    // Both tabs cover 100 to 116. The edges themselves do not count, so 101 to 115 hit, and the
    // hit goes to index 1, the tab later in the list.
    for (const Case& c : {Case{100, -1}, Case{116, -1}, Case{101, 1}, Case{115, 1}, Case{99, -1}}) {
        SCOPED_TRACE(c.y);
        Press(left, c.y);
        EXPECT_EQ(LevelShifter::dragTab, c.picked);
        Release(left, c.y);
    }

    // Replaces the fixed edges by real ones, so that the tip read below is where the tab is drawn.
    ASSERT_TRUE(Repainted(left));
    const double startCh1 = frame->channelTabs[0]->level;
    const int tip = static_cast<int>(TipOf(frame->channelTabs[1]));
    Press(left, tip);
    // Rows count downwards, so 20 more pixels lower the tab and its level turns negative.
    MoveTo(left, tip + 20);
    Release(left, tip + 20);
    EXPECT_EQ(frame->channelTabs[0]->level, startCh1) << "the tab underneath stays";
    EXPECT_LT(frame->channelTabs[1]->level, 0) << "the tab on top moved down";
}

TEST_F(Tabs, TabZoomedOutOfViewIsPulledBackAndItsLevelSent) {
    LevelShifterTab* tab = frame->channelTabs[0];
    InputControl* channel = frame->icPanels[0];
    tab->SetLevel(3.0);                         // 1.5 divisions above the centre at 2 V/div
    DragThumb(channel->zSlider->slider, {10});  // 100 mV/div: 30 divisions up
    ASSERT_EQ(channel->mVdiv, 100);
    vantor_sim::clearCallLog();

    // The paint itself finds the tab out of view and corrects its level; no mouse event is
    // involved.
    ASSERT_TRUE(Repainted(left));
    // The tip is held at row 10. With the centre at 250 and rows of 50 pixels this is -4.8
    // divisions, at 100 mV each -480 mV, and dividing by -1000 gives a level of +0.48 V.
    const double expected = (10 - canvas->getYmid()) / canvas->getRowHeight() * 100 / -1000;
    EXPECT_DOUBLE_EQ(tab->level, expected);
    EXPECT_DOUBLE_EQ(channel->mVmid, -1000 * expected);
    EXPECT_DOUBLE_EQ(SimState()["channels"][0]["level"].get<double>(), -expected);
    EXPECT_DOUBLE_EQ(TipOf(tab), 10);
    EXPECT_FALSE(CallsNamed("Vantor_set_ChX_level").empty());
}

TEST_F(Tabs, LostCaptureEndsTheDrag) {
    const int tip = static_cast<int>(TipOf(frame->channelTabs[0]));
    const unsigned interruptions = frame->dManager->interruptions;
    Press(left, tip);
    ASSERT_EQ(LevelShifter::dragTab, 0);
    ASSERT_TRUE(left->HasCapture());
    ToolkitGrab::Break();
    EXPECT_EQ(LevelShifter::dragTab, -1);
    // Losing the capture counts as a release, so the sweep restarts once for the level reached so
    // far.
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1);
    const double level = frame->channelTabs[0]->level;
    MoveTo(left, tip - 30);
    EXPECT_EQ(frame->channelTabs[0]->level, level) << "motion after the drag ended moves nothing";
}

TEST_F(Tabs, StripsEmptiedUnderADragEndItSafely) {
    const int tip = static_cast<int>(TipOf(frame->channelTabs[0]));
    Press(left, tip);
    ASSERT_EQ(LevelShifter::dragTab, 0);
    // dragTab still says 0 although the list is empty now; the next motion has to notice this
    // before it uses the index.
    left->RemoveTabs();
    MoveTo(left, tip - 30);
    EXPECT_EQ(LevelShifter::dragTab, -1);
    // The mouse must be given back too, or other windows would stay without it.
    EXPECT_FALSE(left->HasCapture());
}
