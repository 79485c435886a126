// The time base's value texts, the X/Y pickers and the trigger's switch and
// source buttons, pressed where a user presses them.
#include <algorithm>
#include <string>

#include "VantorAPI.h"
#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

// The expected texts in this file are UTF-8 literals, some with "μ", so the conversion names its
// encoding and does not depend on the process's locale.
std::string Utf8(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

// Joins the items in list order with bare commas, so one comparison checks which channels are
// offered and in what order. An empty picker gives an empty string.
std::string ChoiceItems(wxChoice* choice) {
    std::string items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items += (i ? "," : "") + Utf8(choice->GetString(i));
    return items;
}

// Compares pointers: the strip must hold this very tab object, not one that looks like it.
bool HasTab(LevelShifter* strip, LevelShifterTab* tab) {
    return std::find(strip->tabs.begin(), strip->tabs.end(), tab) != strip->tabs.end();
}

/// Switches channel n by a click on its on/off button, if it is not already so.
void SwitchChannel(MainFrame* frame, int n, bool on) {
    // Channels count from 1, the panels from 0. Acting only on a difference matters because a
    // click toggles: a second one would undo the first.
    OnOffButton* button = frame->icPanels[n - 1]->ooButton;
    if (button->GetValue() != on)
        Click(button);
}

}  // namespace

using ExistingControls = AppTest;

TEST_F(ExistingControls, TimeBaseShowsItsValueInBothDisplayModes) {
    struct Row {
        const char* perDivision;  // Y vs T
        const char* sweep;        // X vs Y: a whole sweep, by integer division
    };
    // Row i belongs to slider index i. A sweep is 12 divisions, cut to a whole number of the
    // larger unit from 1000 up: 200 ms gives 2400 ms, shown as "2 s", while 50 ms gives 600 ms and
    // stays. A step without a row would leave null pointers here.
    const Row rows[TimeSlider::numSteps] = {
        {"2 s/div", "24 s"},     {"1 s/div", "12 s"},     {"500 ms/div", "6 s"},   {"200 ms/div", "2 s"},
        {"100 ms/div", "1 s"},   {"50 ms/div", "600 ms"}, {"20 ms/div", "240 ms"}, {"10 ms/div", "120 ms"},
        {"5 ms/div", "60 ms"},   {"2 ms/div", "24 ms"},   {"1 ms/div", "12 ms"},   {"500 μs/div", "6 ms"},
        {"200 μs/div", "2 ms"},  {"100 μs/div", "1 ms"},  {"50 μs/div", "600 μs"}, {"20 μs/div", "240 μs"},
        {"10 μs/div", "120 μs"},
    };
    // A fatal failure inside Launch() ends only that function; the macro ends the test as well,
    // before frame is used.
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);
    HorizontalControl* horizontal = frame->hcPanel;
    TimeSlider* time = horizontal->tSlider;
    for (int index = 0; index < TimeSlider::numSteps; ++index) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        // The previous turn ended in X vs Y, so each turn first goes back to Y vs T.
        Click(horizontal->ytButton);
        SetTimeBase(index);
        EXPECT_EQ(Utf8(time->valueLabel->label), rows[index].perDivision);
        EXPECT_EQ(Utf8(time->topLabel->GetLabel()), "Time Scale");
        EXPECT_EQ(horizontal->sampsPerDiv, TimeSlider::sampDiv[index]);

        // The slider is not moved again: the change of mode alone has to rewrite both texts.
        Click(horizontal->xyButton);
        EXPECT_EQ(Utf8(time->valueLabel->label), rows[index].sweep);
        EXPECT_EQ(Utf8(time->topLabel->GetLabel()), "Refresh Time");
    }
}

TEST_F(ExistingControls, PickersListTheChannelsThatAreOnAndFallBackToChannelOne) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);
    HorizontalControl* horizontal = frame->hcPanel;
    Click(horizontal->xyButton);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch1");

    SwitchChannel(frame, 1, false);
    SwitchChannel(frame, 2, true);
    SwitchChannel(frame, 3, true);
    SwitchChannel(frame, 4, true);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch2,Ch3,Ch4");
    EXPECT_EQ(ChoiceItems(horizontal->yDataChoice), "Ch2,Ch3,Ch4");
    // Selecting from code sends no wxWidgets event, so the getters must report what the picker
    // holds. "Ch3" stands at position 1 of the list, yet 3 is expected: the result is a channel
    // number, not an index, and 0 means none.
    ASSERT_TRUE(horizontal->xDataChoice->SetStringSelection("Ch3"));
    ASSERT_TRUE(horizontal->yDataChoice->SetStringSelection("Ch4"));
    EXPECT_EQ(horizontal->GetXData(), 3);
    EXPECT_EQ(horizontal->GetYData(), 4);

    // Channel 3 goes: X falls back to Ch1, which is off too, and shows nothing.
    SwitchChannel(frame, 3, false);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch2,Ch4");
    EXPECT_EQ(horizontal->GetXData(), 0);
    EXPECT_EQ(horizontal->GetYData(), 4) << "Y keeps its channel";

    // With Ch1 back, a picker that lost its channel falls back to it.
    SwitchChannel(frame, 1, true);
    // Y is moved to channel 2 so that the next switch takes away the channel it shows; on Ch4 it
    // would simply have kept it.
    ASSERT_TRUE(horizontal->yDataChoice->SetStringSelection("Ch2"));
    SwitchChannel(frame, 2, false);
    EXPECT_EQ(ChoiceItems(horizontal->yDataChoice), "Ch1,Ch4");
    EXPECT_EQ(horizontal->GetYData(), 1);

    // In Y vs T both read 0, so a rebuild leaves them without a selection.
    Click(horizontal->ytButton);
    EXPECT_EQ(horizontal->GetXData(), 0);
    // The switch comes while Y vs T is active, since it is this rebuild that loses the selections.
    SwitchChannel(frame, 2, true);
    Click(horizontal->xyButton);
    EXPECT_EQ(ChoiceItems(horizontal->xDataChoice), "Ch1,Ch2,Ch4");
    EXPECT_EQ(horizontal->xDataChoice->GetSelection(), wxNOT_FOUND);
    // Y showed Ch1 before the mode changed and channel 1 is still on, so its selection is lost
    // through the rebuild, not through a missing item.
    EXPECT_EQ(horizontal->yDataChoice->GetSelection(), wxNOT_FOUND);
}

TEST_F(ExistingControls, TriggerSwitchAndSourceButtonsReachTheInstrument) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    TriggerControl* trigger = frame->tcPanel;
    // With channel 1 on from the start, this gives two possible sources and two inputs whose
    // buttons must stay disabled.
    SwitchChannel(frame, 3, true);

    // The counter is only checked for growth, so the test does not fix how many interruptions one
    // click causes.
    const unsigned interruptsBefore = frame->dManager->interruptions;
    Click(trigger->ooButton);
    EXPECT_TRUE(trigger->IsOn());
    EXPECT_EQ(Utf8(trigger->ooButton->GetLabel()), "Trigger On");
    // Read from the simulated instrument, so it shows that the setting arrived and not just that
    // the panel changed.
    EXPECT_TRUE(SimState()["trigger"]["on"].get<bool>());
    EXPECT_EQ(SimState()["trigger"]["source"].get<int>(), 1);
    EXPECT_GT(frame->dManager->interruptions, interruptsBefore) << "the sweep restarts";
    const bool enabled[4] = {true, false, true, false};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(trigger->chButtons[c]->IsEnabled(), enabled[c]) << "channel " << c + 1;
    EXPECT_TRUE(trigger->risingEdgeButton->IsEnabled());
    EXPECT_TRUE(trigger->fallingEdgeButton->IsEnabled());
    EXPECT_TRUE(HasTab(frame->rightShifterPanel, frame->triggerTab));

    // Switching on has already raised the counter, so the source click needs a starting value of
    // its own.
    const unsigned beforeSource = frame->dManager->interruptions;
    Click(trigger->ch3button);
    EXPECT_EQ(SimState()["trigger"]["source"].get<int>(), 3);
    EXPECT_GT(frame->dManager->interruptions, beforeSource);
    Click(trigger->fallingEdgeButton);
    EXPECT_EQ(SimState()["trigger"]["edge"].get<std::string>(), "falling");
    // Read again because sending the new edge must not put the source back to 1.
    EXPECT_EQ(SimState()["trigger"]["source"].get<int>(), 3);

    // Off keeps edge and source; on again sends them unchanged.
    Click(trigger->ooButton);
    EXPECT_FALSE(trigger->IsOn());
    EXPECT_EQ(Utf8(trigger->ooButton->GetLabel()), "Trigger Off");
    EXPECT_FALSE(SimState()["trigger"]["on"].get<bool>());
    // Channels 1 and 3 are still on; their buttons are disabled because the trigger is off.
    for (wxRadioButton* button : trigger->chButtons)
        EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(trigger->fallingEdgeButton->IsEnabled());
    EXPECT_FALSE(HasTab(frame->rightShifterPanel, frame->triggerTab));
    // Cleared while the trigger is off, so the log holds just the calls of the next click and the
    // source must appear there exactly once.
    vantor_sim::clearCallLog();
    Click(trigger->ooButton);
    const auto sources = CallsNamed("Vantor_set_trigger_source");
    ASSERT_EQ(sources.size(), 1u);
    // The arguments are logged as one text; the comma ties the match to an argument after the
    // first.
    EXPECT_NE(sources[0].args.find(", 3"), std::string::npos) << sources[0].text();
    EXPECT_EQ(SimState()["trigger"]["edge"].get<std::string>(), "falling");
}

TEST_F(ExistingControls, SwitchingOffTheSourceChannelSwitchesTheTriggerOff) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    TriggerControl* trigger = frame->tcPanel;
    // Channel 2 must be on first, as a source button is enabled only for a channel that is on.
    SwitchChannel(frame, 2, true);
    Click(trigger->ooButton);
    Click(trigger->ch2button);
    // Without source 2 in force, switching channel 2 off would prove nothing about the trigger.
    ASSERT_EQ(SimState()["trigger"]["source"].get<int>(), 2);

    SwitchChannel(frame, 2, false);
    EXPECT_FALSE(trigger->IsOn());
    EXPECT_FALSE(SimState()["trigger"]["on"].get<bool>());
    EXPECT_FALSE(HasTab(frame->rightShifterPanel, frame->triggerTab));
    EXPECT_EQ(trigger->GetSelectedSource(), 0) << "no channel button stays selected";
    EXPECT_FALSE(trigger->ch2button->IsEnabled());

    // On again with no source: the lowest input that is on becomes it.
    vantor_sim::clearCallLog();
    Click(trigger->ooButton);
    const auto sources = CallsNamed("Vantor_set_trigger_source");
    ASSERT_EQ(sources.size(), 1u);
    // Channel 1 has been on since the launch and 2 is now off, so 1 is the lowest candidate.
    EXPECT_NE(sources[0].args.find(", 1"), std::string::npos) << sources[0].text();
    EXPECT_EQ(trigger->GetSelectedSource(), 1);
    EXPECT_TRUE(trigger->ch1button->IsEnabled());
    EXPECT_FALSE(trigger->ch2button->IsEnabled());

    // The same deselection with the trigger off.
    Click(trigger->ch1button);
    Click(trigger->ooButton);
    // The trigger must already be off here, so that the cleared selection can come only from the
    // channel's switch and not from the trigger going off with it.
    ASSERT_FALSE(trigger->IsOn());
    SwitchChannel(frame, 1, false);
    EXPECT_EQ(trigger->GetSelectedSource(), 0);
}
