// The time base and the display mode, driven through their real widgets.
#include <wx/stattext.h>

#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "runControl.h"
#include "sliderEvents.h"
#include "widgetEvents.h"

namespace {

const wxString kMicro = wxString::FromUTF8("\xce\xbc");

class Horizontal : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        time = frame->hcPanel->tSlider;
    }

    TimeSlider* time = nullptr;
};

}  // namespace

TEST_F(Horizontal, ThumbSnapsToTheNearestStepWhileDragged) {
    struct Case {
        int dragged;
        int snapped;
        const char* text;
        const char* delay;
    };
    for (const Case& c : {Case{34, 30, "200 ms/div", "200000"}, Case{35, 40, "100 ms/div", "100000"}}) {
        SCOPED_TRACE(c.dragged);
        vantor_sim::clearCallLog();
        SliderGesture(time->slider).MoveTo(c.dragged);
        EXPECT_EQ(time->slider->GetValue(), c.snapped);
        EXPECT_EQ(time->GetValue(), c.snapped / 10);
        EXPECT_EQ(time->valueLabel->label, c.text);
        const std::vector<std::string> delays = ArgsOf("Vantor_set_trigger_delay_us");
        ASSERT_EQ(delays.size(), 1u);
        EXPECT_EQ(delays[0].substr(delays[0].find(", ") + 2), c.delay);
    }
}

TEST_F(Horizontal, ValueTextInBothDisplayModes) {
    struct Case {
        int index;
        wxString timeScale;
        wxString refreshTime;
    };
    for (const Case& c :
         {Case{16, "10 " + kMicro + "s/div", "120 " + kMicro + "s"}, Case{3, "200 ms/div", "2 s"},
          Case{0, "2 s/div", "24 s"}, Case{13, "100 " + kMicro + "s/div", "1 ms"}}) {
        SCOPED_TRACE(c.index);
        ClickRadio(frame->hcPanel->ytButton);
        DragThumb(time->slider, {10 * c.index});
        EXPECT_EQ(time->topLabel->GetLabel(), "Time Scale");
        EXPECT_EQ(time->valueLabel->label, c.timeScale);

        ClickRadio(frame->hcPanel->xyButton);
        EXPECT_EQ(time->topLabel->GetLabel(), "Refresh Time");
        EXPECT_EQ(time->valueLabel->label, c.refreshTime);
    }
}

TEST_F(Horizontal, ReleaseWhileStoppedSetsEverythingButStartsNoSweep) {
    frame->rcPanel->SetSelection(2);
    ASSERT_TRUE(PumpUntil([&] { return SimState()["sweep"].is_null(); }));
    PumpFor(0.2);
    vantor_sim::clearCallLog();
    const unsigned interruptions = frame->dManager->interruptions;

    DragThumb(time->slider, {152});
    EXPECT_EQ(time->slider->GetValue(), 150);
    EXPECT_EQ(time->valueLabel->label, "20 " + kMicro + "s/div");
    EXPECT_EQ(frame->hcPanel->sampsPerDiv, 20);
    EXPECT_EQ(SimState()["trigger"]["delay_us"], 20.0);
    EXPECT_EQ(frame->dManager->interruptions, interruptions);
    PumpFor(0.3);
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << RecentCalls();
}

TEST_F(Horizontal, ValueLabelFollowsTheThumb) {
    ASSERT_EQ(time->slider->GetValue(), 0);
    const wxPoint atStart = time->valueLabel->GetPosition();
    DragThumb(time->slider, {160});
    const wxPoint atEnd = time->valueLabel->GetPosition();
    EXPECT_EQ(atEnd.y, atStart.y);
    EXPECT_EQ(atEnd.x - atStart.x, 65) << "65 units of travel at 96 dpi";
    EXPECT_EQ(atStart.x, time->slider->GetPosition().x + 5);
}
