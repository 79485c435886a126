// The input channels: switching, the sensitivity slider and the range
// indicator, driven through their real widgets against the instrument.
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "appHarness.h"
#include "dataManager.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "screenScale.h"
#include "sliderEvents.h"

namespace {

// These tests click the channel buttons and drag the sliders of a connected program, then compare
// the widgets, the panel's mVdiv, the gain and on state of the simulated instrument and the
// interruption counter of the DataManager. A step of a drag sends a gain at once, while the
// counter goes up at the release, when the thumb also jumps to its detent. Counter and call log
// are shared with the running sweeps, so a test notes or clears them just before the gesture. The
// range indicator is tested apart from the device, by drawing it into a bitmap and reading pixels
// back.
class Input : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
    }

    /// The gains sent to `channel`, in order.
    static std::vector<int> GainsSentTo(int channel) {
        std::vector<int> gains;
        for (const std::string& args : ArgsOf("Vantor_set_ChX_gain")) {
            int handle = 0;
            int ch = 0;
            double g = 0;
            // All three fields must be read before ch and g mean anything. The cast loses nothing
            // for the gains expected here, which are whole numbers from 1 to 20.
            if (std::sscanf(args.c_str(), "h%d, %d, %lf", &handle, &ch, &g) == 3 && ch == channel)
                gains.push_back(static_cast<int>(g));
        }
        return gains;
    }

    // Drops a value that equals its neighbour before it, not one seen earlier: 1, 1, 2, 2, 1
    // becomes 1, 2, 1. A gain that jumped back during a drag would therefore still show up in the
    // comparison.
    template <class T>
    static std::vector<T> WithoutRepeats(const std::vector<T>& values) {
        std::vector<T> out;
        for (const T& v : values) {
            // The test for empty comes first because back() on an empty vector is undefined.
            if (out.empty() || out.back() != v)
                out.push_back(v);
        }
        return out;
    }
};

}  // namespace

TEST_F(Input, DraggingSensitivityUpSendsEachDetentsGainWithoutInterrupting) {
    ZoomSlider* zoom = frame->icPanels[0]->zSlider;
    // The scale runs downwards: 55 is the least sensitive end, 2 V/div, and 0 the most sensitive,
    // 50 mV/div.
    ASSERT_EQ(zoom->slider->GetValue(), 55);
    vantor_sim::clearCallLog();
    const unsigned interruptions = frame->dManager->interruptions;
    std::vector<wxString> labels;
    const wxPoint labelAtBottom = zoom->valueLabel->GetPosition();

    // One gesture object lives through the whole loop, so the moves belong to a single drag and
    // Release can be checked separately at the end.
    SliderGesture drag(zoom->slider);
    // From 54 down to 0 makes 55 steps, the number of gains expected below.
    for (int p = 54; p >= 0; --p) {
        drag.MoveTo(p);
        labels.push_back(zoom->valueLabel->label);
        EXPECT_EQ(zoom->slider->GetValue(), p) << "the thumb follows the mouse while dragged";
    }
    EXPECT_EQ(GainsSentTo(1).size(), 55u) << "one gain per step";
    // Five gains stand against six labels because 2.0 V and 1.0 V per division both use gain 1.
    EXPECT_EQ(WithoutRepeats(GainsSentTo(1)), (std::vector<int>{1, 2, 5, 10, 20}));
    EXPECT_EQ(WithoutRepeats(labels),
              (std::vector<wxString>{"2.0 V", "1.0 V", "500 mV", "200 mV", "100 mV", "50 mV"}));
    EXPECT_EQ(frame->icPanels[0]->mVdiv, 50);
    EXPECT_EQ(frame->dManager->interruptions, interruptions) << "no restart until the release";
    EXPECT_EQ(SimState()["channels"][0]["gain"], 20.0);

    const wxPoint labelAtTop = zoom->valueLabel->GetPosition();
    EXPECT_EQ(labelAtTop.x, labelAtBottom.x);
    // GTK draws the scale thicker than the designed 20: the label keeps its
    // distance from the far side of the scale.
    const int thickness = zoom->slider->GetSize().x;
    RecordProperty("sensitivitySliderThickness", thickness);
    // The label sits 25 from the slider's left edge for a thickness up to 20 and moves out by the
    // excess: a slider 30 thick puts it at 35.
    EXPECT_EQ(labelAtTop.x, zoom->slider->GetPosition().x + 25 + std::max(0, thickness - 20));
    EXPECT_EQ(labelAtTop.y, zoom->slider->GetPosition().y + 1);
    EXPECT_EQ(labelAtBottom.y - labelAtTop.y, 104);

    // The thumb already rests on the detent at 0, so the release has nothing to move and still
    // restarts the sweep once.
    drag.Release();
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1) << "one restart, at the release";
}

TEST_F(Input, ReleaseJumpsToTheDetentAndInterruptsOnce) {
    struct Case {
        int released;
        int detent;
        const char* text;
        int gain;
    };
    InputControl* channel = frame->icPanels[0];
    // The detents at 35, 45 and 55 stand for 500 mV, 1 V and 2 V. 39 is nearer to 35 and goes
    // there, while 40 and 50 lie exactly halfway and go to the higher position, 45 and 55. 4 is
    // nearer to 0 than to the detent at 10.
    for (const Case& c : {Case{30, 35, "500 mV", 2}, Case{40, 45, "1.0 V", 1}, Case{39, 35, "500 mV", 2},
                          Case{4, 0, "50 mV", 20}, Case{50, 55, "2.0 V", 1}}) {
        SCOPED_TRACE(c.released);
        vantor_sim::clearCallLog();
        const unsigned interruptions = frame->dManager->interruptions;
        DragThumb(channel->zSlider->slider, {c.released});
        EXPECT_EQ(channel->zSlider->slider->GetValue(), c.detent);
        EXPECT_EQ(channel->zSlider->valueLabel->label, c.text);
        // The zoom table is indexed by slider position, so the detent itself is the index.
        EXPECT_EQ(channel->mVdiv, ZoomSlider::zoom[c.detent]);
        // Drag and release may both send a gain; after dropping repeats one value must be left,
        // which means that the two agree.
        EXPECT_EQ(WithoutRepeats(GainsSentTo(1)), std::vector<int>{c.gain});
        EXPECT_EQ(frame->dManager->interruptions, interruptions + 1);
    }
}

TEST_F(Input, FirstChannelOnRequestsASweepAndASecondOneInterrupts) {
    // Connecting switched on channel 1 alone, so one click is enough to leave no channel on.
    Click(frame->icPanels[0]->ooButton);  // channel 1 off: nothing is on
    ASSERT_FALSE(frame->icPanels[0]->ooButton->GetValue());
    // A sweep still running would be there to interrupt when channel 2 comes on, and its requests
    // would mix with the one waited for.
    ASSERT_TRUE(PumpUntil([] { return SimState()["sweep"].is_null(); }));
    vantor_sim::clearCallLog();

    unsigned interruptions = frame->dManager->interruptions;
    Click(frame->icPanels[1]->ooButton);
    EXPECT_EQ(frame->dManager->interruptions, interruptions)
        << "the first channel asks, it does not interrupt";
    EXPECT_TRUE(WaitRequests(1)) << RecentCalls();
    EXPECT_TRUE(frame->icPanels[1]->ooButton->GetValue());
    EXPECT_EQ(frame->icPanels[1]->ooButton->GetLabel(), "Ch2 On");
    EXPECT_TRUE(frame->icPanels[1]->zSlider->slider->IsEnabled());
    EXPECT_TRUE(frame->icPanels[1]->rSlider->isEnabled);

    interruptions = frame->dManager->interruptions;
    // Channel 2 is on by now, so this click changes the set of channels in the middle of sweeping
    // and has to restart it.
    Click(frame->icPanels[2]->ooButton);
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1);
    EXPECT_TRUE(SimState()["channels"][2]["on"]);

    Click(frame->icPanels[2]->ooButton);
    EXPECT_FALSE(SimState()["channels"][2]["on"]);
    EXPECT_FALSE(frame->icPanels[2]->zSlider->slider->IsEnabled());
    EXPECT_FALSE(frame->icPanels[2]->rSlider->isEnabled);
    EXPECT_TRUE(frame->icPanels[2]->ooButton->IsEnabled()) << "an off channel can be switched on again";
}

TEST_F(Input, ReconnectionTurnsChannelOneOnAndTheRestOffKeepingSensitivities) {
    // The clicks set up the opposite of what a reconnection must produce: channels 2 and 4 on,
    // channel 1 off, and a sensitivity on channel 2 that differs from the initial one.
    Click(frame->icPanels[1]->ooButton);
    Click(frame->icPanels[3]->ooButton);
    DragThumb(frame->icPanels[1]->zSlider->slider, {10});
    Click(frame->icPanels[0]->ooButton);
    ASSERT_FALSE(frame->icPanels[0]->ooButton->GetValue());

    ASSERT_TRUE(Reconnect());
    // One snapshot serves the whole loop, so the four channels are compared at the same moment.
    const nlohmann::json state = SimState();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(frame->icPanels[n - 1]->ooButton->GetValue(), n == 1);
        EXPECT_EQ(state["channels"][n - 1]["on"], n == 1);
        EXPECT_TRUE(frame->icPanels[n - 1]->ooButton->IsEnabled());
        EXPECT_EQ(frame->icPanels[n - 1]->zSlider->slider->IsEnabled(), n == 1);
    }
    EXPECT_EQ(frame->icPanels[1]->zSlider->slider->GetValue(), 10);
    EXPECT_EQ(frame->icPanels[1]->zSlider->valueLabel->label, "100 mV");
    EXPECT_EQ(frame->icPanels[1]->mVdiv, 100);
    // The tabs of channels 2 and 4 must be gone too, not just their buttons released.
    EXPECT_EQ(frame->leftShifterPanel->tabs, std::vector<LevelShifterTab*>{frame->channelTabs[0]});
}

namespace {

/// The range indicator of channel 1 drawn through its own render into a
/// bitmap of its size, at 96 dpi.
class RangePicture {
public:
    // The bitmap takes the size of the widget before the body runs, then serves as the drawing
    // surface.
    explicit RangePicture(RangeSlider* range) : bitmap(range->GetSize()) {
        wxMemoryDC dc(bitmap);
        // White is what the tests take for an unpainted pixel, so the surface must be filled
        // before render draws on it.
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        range->render(dc);
        // A bitmap has to be released from its device context before it is read or converted.
        dc.SelectObject(wxNullBitmap);
        image = bitmap.ConvertToImage();
    }
    wxColour At(int x, int y) const {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    /// Rows of the column `x` painted `colour`, first and last; (-1, -1) if none.
    std::pair<int, int> RowsOf(int x, const wxColour& colour) const {
        // Notes the first and the last match and ignores gaps, so tick marks drawn across the bar
        // do not end it early.
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.GetHeight(); ++y) {
            if (At(x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return {first, last};
    }

    wxBitmap bitmap;
    wxImage image;
};

}  // namespace

TEST_F(Input, RangeBarCoversTheVisibleWindow) {
    ASSERT_EQ(ScaledY(96), 96) << "the cases are worked out at 96 dpi";
    InputControl* channel = frame->icPanels[0];
    RangeSlider* range = channel->rSlider;
    // The axis stands at a third of the width; the columns below are counted from it.
    const int cx = range->GetSize().x / 3;
    // The bar's column left of the axis; ticks cross it every 12 rows from 25,
    // so a bar reaching -5 V shows down to row 144 and hides under the tick at 145.
    const int column = cx - 2;
    struct Case {
        const char* name;
        double mVdiv;
        double mVmid;
        bool enabled;
        int firstRow;
        int lastRow;
    };
    // +5 V is at row 25 and -5 V at row 145, so a volt takes 12 rows and 0 V is row 85. The window
    // reaches four divisions either side of mVmid. At 1 V/div around -2 V it runs from +2 V, row
    // 61, to -6 V, cut at -5 V; ticks hide rows 61 and 145, which leaves 62 to 144. At 50 mV/div
    // it is 0.2 V either way, about 2.4 rows.
    for (const Case& c : {Case{"2 V/div clamped to the scale", 2000, 0, true, 26, 144},
                          Case{"50 mV/div", 50, 0, true, 83, 86},
                          Case{"1 V/div two divisions up", 1000, -2000, true, 62, 144},
                          Case{"disabled, pale", 50, 0, false, 83, 86},
                          Case{"window wholly above +5 V", 50, 6000, true, -1, -1}}) {
        SCOPED_TRACE(c.name);
        // The values are written straight into the panel, without a gesture, so render is tested
        // with exactly these numbers.
        channel->mVdiv = c.mVdiv;
        channel->mVmid = c.mVmid;
        range->isEnabled = c.enabled;
        const RangePicture picture(range);
        const wxColour bar = c.enabled ? channel->chColor : channel->chColorDim;
        const std::pair<int, int> rows = picture.RowsOf(column, bar);
        EXPECT_EQ(rows.first, c.firstRow);
        EXPECT_EQ(rows.second, c.lastRow);
        // Without a bar there is no row to probe, and -1 would be turned into row 0.
        if (c.firstRow >= 0) {
            // From cx - 5 to cx + 5 are 11 columns. The row under the top edge is taken because it
            // holds no tick in these cases.
            EXPECT_EQ(picture.At(cx - 5, c.firstRow + 1), bar) << "11 pixels wide";
            EXPECT_EQ(picture.At(cx + 5, c.firstRow + 1), bar);
            EXPECT_EQ(picture.At(cx - 6, c.firstRow + 1), *wxWHITE);
            EXPECT_EQ(picture.At(cx + 6, c.firstRow + 1), *wxWHITE);
        }
        const wxColour outline = c.enabled ? wxColour(0, 0, 0) : wxColour(153, 153, 153);
        // Row 100 lies between the ticks at 97 and 109, so the pixel belongs to the axis itself.
        EXPECT_EQ(picture.At(cx, 100), outline) << "the axis is drawn over the bar";
        EXPECT_EQ(picture.At(cx - 7, 25), outline) << "long tick at +5 V, beyond the short ones";
        EXPECT_EQ(picture.At(cx - 7, 145), outline) << "long tick at -5 V";
    }
}
