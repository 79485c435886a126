// The time base, the display mode and the X/Y pickers, driven through their
// real widgets.
#include <wx/app.h>
#include <wx/stattext.h>

#include <string>

#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "sliderEvents.h"

namespace {

// The Horizontal tests start from a launched, connected program, act on the slider, the mode
// buttons and the input switches, and then compare three places: the texts on screen, the numbers
// kept by the panels and the calls or state of the simulated instrument. A drag moves the slider
// in units of ten per step; from that step follow the label, the samples per division and the
// trigger delay sent to the device. The call log is shared by whatever the program does, so a test
// clears it just before the gesture it measures. The picker test works on the two choices, whose
// entries follow the inputs that are on.
const wxString kMicro = wxString::FromUTF8("\xce\xbc");

class Horizontal : public AppTest {
protected:
    // ASSERT in a called function returns from that function alone, so Launch is wrapped to stop
    // SetUp as well. A fatal failure here keeps the test body from running, so time is not used
    // while null.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        time = frame->hcPanel->tSlider;
    }

    // Borrowed from the open window, and so valid as long as that window is.
    TimeSlider* time = nullptr;
};

// Joins the entries with commas in list order, so that one comparison checks content, order and
// count. A choice without entries gives an empty string.
std::string ChoiceItems(wxChoice* choice) {
    std::string items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items += (i ? "," : "") + choice->GetString(i).ToStdString(wxConvUTF8);
    return items;
}

/// Switches input n by a click on its on/off button, if it is not already so.
void SwitchInput(MainFrame* frame, int n, bool on) {
    // n counts from 1 as in the labels Ch1 to Ch4, the panel array from 0.
    OnOffButton* button = frame->icPanels[n - 1]->ooButton;
    if (button->GetValue() != on) {
        ASSERT_TRUE(Click(button));
    }
}

}  // namespace

TEST_F(Horizontal, ThumbSnapsToTheNearestStepWhileDragged) {
    // 34 and 35 lie on both sides of the midpoint between two steps: 34 goes down to 30, which is
    // step 3, and 35 goes up to 40, step 4.
    struct Case {
        int dragged;
        int snapped;
        const char* text;
        const char* delay;
    };
    for (const Case& c : {Case{34, 30, "200 ms/div", "200000"}, Case{35, 40, "100 ms/div", "100000"}}) {
        SCOPED_TRACE(c.dragged);
        // Cleared in each round, or the count of one delay below would include the calls of the
        // previous case.
        vantor_sim::clearCallLog();
        SliderGesture(time->slider).MoveTo(c.dragged);
        EXPECT_EQ(time->slider->GetValue(), c.snapped);
        EXPECT_EQ(time->GetValue(), c.snapped / 10);
        EXPECT_EQ(time->valueLabel->label, c.text);
        const std::vector<std::string> delays = ArgsOf("Vantor_set_trigger_delay_us");
        ASSERT_EQ(delays.size(), 1u);
        // The arguments begin with the device handle; skipping the comma and the space after it
        // leaves the delay. It equals one division in microseconds: 200 ms/div gives 200000.
        EXPECT_EQ(delays[0].substr(delays[0].find(", ") + 2), c.delay);
    }
}

TEST_F(Horizontal, ValueTextInBothDisplayModes) {
    struct Row {
        const char* perDivision;  // Y vs T
        const char* sweep;        // X vs Y: a whole sweep, by integer division
    };
    // A sweep spans 12 divisions. 50 ms/div gives 600 ms and stays in that unit; 200 ms/div gives
    // 2400 ms, which is cut to 2 s, and 100 ms/div gives 1200 ms, cut to 1 s.
    const Row rows[TimeSlider::numSteps] = {
        {"2 s/div", "24 s"},     {"1 s/div", "12 s"},     {"500 ms/div", "6 s"},   {"200 ms/div", "2 s"},
        {"100 ms/div", "1 s"},   {"50 ms/div", "600 ms"}, {"20 ms/div", "240 ms"}, {"10 ms/div", "120 ms"},
        {"5 ms/div", "60 ms"},   {"2 ms/div", "24 ms"},   {"1 ms/div", "12 ms"},   {"500 μs/div", "6 ms"},
        {"200 μs/div", "2 ms"},  {"100 μs/div", "1 ms"},  {"50 μs/div", "600 μs"}, {"20 μs/div", "240 μs"},
        {"10 μs/div", "120 μs"},
    };
    // Seven steps on each time, so that every row is reached by a drag from
    // afar, the first from the other end.
    for (int n = 0, index = TimeSlider::numSteps - 1; n < TimeSlider::numSteps;
         ++n, index = (index + 7) % TimeSlider::numSteps) {
        // The table has 17 rows and 7 shares no factor with 17, so 17 rounds visit each index
        // once: 16, 6, 13, 3 and so on.
        SCOPED_TRACE(testing::Message() << "index " << index);
        // The round before ended in X vs Y, where the label shows the sweep time.
        ASSERT_TRUE(Click(frame->hcPanel->ytButton));
        DragThumb(time->slider, {10 * index});
        ASSERT_EQ(time->slider->GetValue(), 10 * index);
        EXPECT_EQ(time->topLabel->GetLabel(), "Time Scale");
        EXPECT_EQ(time->valueLabel->label, wxString::FromUTF8(rows[index].perDivision));
        EXPECT_EQ(frame->hcPanel->sampsPerDiv, TimeSlider::sampDiv[index]);

        // No drag follows this click, so the change of mode by itself has to rewrite both labels.
        ASSERT_TRUE(Click(frame->hcPanel->xyButton));
        EXPECT_EQ(time->topLabel->GetLabel(), "Refresh Time");
        EXPECT_EQ(time->valueLabel->label, wxString::FromUTF8(rows[index].sweep));
    }
}

TEST_F(Horizontal, ReleaseWhileStoppedSetsEverythingButStartsNoSweep) {
    // The check at the end expects an empty list of requests, which proves something only if
    // requests do reach the log.
    ASSERT_TRUE(WaitRequests(1)) << "the call log shows requests";
    frame->rcPanel->SetSelection(2);
    DataManager* data = frame->dManager;
    // Stop does not take effect at once. The device, the pending request, the flag and the event
    // queue must all be quiet, or a late event could change the counter after it is read below.
    ASSERT_TRUE(PumpUntil([&] {
        return SimState()["sweep"].is_null() && data->data_request.load() == nullptr && !data->madeRequest &&
               !wxTheApp->HasPendingEvents();
    }));
    vantor_sim::clearCallLog();
    const unsigned interruptions = data->interruptions;

    // 152 snaps to 150, step 15 of the table: 20 us/div, with a trigger delay of one division, 20
    // us.
    DragThumb(time->slider, {152});
    EXPECT_EQ(time->slider->GetValue(), 150);
    EXPECT_EQ(time->valueLabel->label, "20 " + kMicro + "s/div");
    EXPECT_EQ(frame->hcPanel->sampsPerDiv, 20);
    EXPECT_EQ(SimState()["trigger"]["delay_us"], 20.0);
    EXPECT_EQ(data->interruptions, interruptions);
    EXPECT_FALSE(data->madeRequest);
    // Requests were seen above; none may follow the release.
    PumpFor(0.3);
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << RecentCalls();
}

TEST_F(Horizontal, ValueLabelFollowsTheThumb) {
    ASSERT_EQ(time->slider->GetValue(), 0);
    const wxPoint atStart = time->valueLabel->GetPosition();
    DragThumb(time->slider, {160});
    const wxPoint atEnd = time->valueLabel->GetPosition();
    EXPECT_EQ(atEnd.y, atStart.y);
    // The travel is the whole way from step 0 to step 16, positions 0 to 160.
    EXPECT_EQ(atEnd.x - atStart.x, 65) << "65 units of travel at 96 dpi";
    EXPECT_EQ(atStart.x, time->slider->GetPosition().x + 5);
}

TEST_F(Horizontal, PickersListTheInputsThatAreOnAndFallBackToInputOne) {
    frame->rcPanel->SetSelection(2);
    HorizontalControl* horizontal = frame->hcPanel;
    ASSERT_TRUE(Click(horizontal->xyButton));
    // Connecting leaves input 1 on and the other three off, hence the single entry.
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch1");

    SwitchInput(frame, 1, false);
    SwitchInput(frame, 2, true);
    SwitchInput(frame, 3, true);
    SwitchInput(frame, 4, true);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch2,Ch3,Ch4");
    EXPECT_EQ(ChoiceItems(horizontal->yDataChoice), "Ch2,Ch3,Ch4");
    // SetStringSelection sends no event, so GetXData and GetYData have to read the choice itself
    // when called.
    ASSERT_TRUE(horizontal->xDataChoice->SetStringSelection("Ch3"));
    ASSERT_TRUE(horizontal->yDataChoice->SetStringSelection("Ch4"));
    // The result is the number of the input, not the place in the list: Ch3 is the second entry
    // here and gives 3.
    EXPECT_EQ(horizontal->GetXData(), 3);
    EXPECT_EQ(horizontal->GetYData(), 4);

    // Input 3 goes: X falls back to Ch1, which is off too, and shows nothing.
    SwitchInput(frame, 3, false);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch2,Ch4");
    // 0 means that no input is picked.
    EXPECT_EQ(horizontal->GetXData(), 0);
    EXPECT_EQ(horizontal->GetYData(), 4) << "Y keeps its input";

    // With Ch1 back, a picker that lost its input falls back to it.
    SwitchInput(frame, 1, true);
    // Y still held Ch4, which stays on; it must be moved to Ch2 first for the next switch to take
    // its input away.
    ASSERT_TRUE(horizontal->yDataChoice->SetStringSelection("Ch2"));
    SwitchInput(frame, 2, false);
    EXPECT_EQ(ChoiceItems(horizontal->yDataChoice), "Ch1,Ch4");
    EXPECT_EQ(horizontal->GetYData(), 1);

    // In Y vs T both read 0, so a rebuild leaves them without a selection.
    ASSERT_TRUE(Click(horizontal->ytButton));
    EXPECT_EQ(horizontal->GetXData(), 0);
    SwitchInput(frame, 2, true);
    ASSERT_TRUE(Click(horizontal->xyButton));
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch1,Ch2,Ch4");
    EXPECT_EQ(horizontal->xDataChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(horizontal->yDataChoice->GetSelection(), wxNOT_FOUND);
}
