// The on/off button of every group: its caption follows its state, and only
// a click sends an event.
#include "appHarness.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"

using OnOffButtons = AppTest;

// Drives one extra button first through its setters and then through clicks, counting toggle
// events on the way. The order matters: the count must still be 0 before the first click for the
// later 1 to prove that the click alone sent it.
TEST_F(OnOffButtons, CaptionFollowsItsStateAndOnlyClicksSendEvents) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    auto* button = new OnOffButton(frame->graphPanelContainer, "Trigger");
    int events = 0;
    button->Bind(wxEVT_TOGGLEBUTTON, [&](wxCommandEvent&) { ++events; });

    EXPECT_EQ(button->GetLabel(), "Trigger Off");
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(button->GetName(), "check");
    EXPECT_GE(button->GetMinSize().x, ScaledX(100));

    // Sets the caption against the released state, so that Toggle has something to correct.
    button->SetLabel("Trigger On");
    button->Toggle();
    EXPECT_EQ(button->GetLabel(), "Trigger Off") << "Toggle follows the released state";
    EXPECT_FALSE(button->GetValue()) << "Toggle never presses the button";

    button->SetOn();
    // A second SetOn must leave the button on, not flip it back.
    button->SetOn();
    EXPECT_EQ(button->GetLabel(), "Trigger On");
    EXPECT_TRUE(button->GetValue());
    button->SetOff();
    EXPECT_EQ(button->GetLabel(), "Trigger Off");
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(events, 0) << "SetOn and SetOff send no event";

    ASSERT_TRUE(Click(button));
    EXPECT_EQ(events, 1);
    // The click left the button pressed, so the same call now gives "On".
    button->Toggle();
    EXPECT_EQ(button->GetLabel(), "Trigger On");

    button->Disable();
    EXPECT_FALSE(Click(button));
    EXPECT_EQ(events, 1) << "a disabled button sends nothing";
    button->Destroy();
}
