// The trigger group: which sources can be chosen, what is sent, and how a
// source channel switched off or a reconnection leaves it; and the trace a
// trigger holds still from sweep to sweep.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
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

// Launches the application, waits until it is connected and keeps a pointer to the frame's trigger
// panel, so each test starts from a connected window. Derived fixtures change the launch by
// overriding Options().
class Trigger : public AppTest {
protected:
    void SetUp() override {
        // A fatal assertion inside Launch returns only from Launch. The wrapper makes SetUp stop
        // too, before it goes through frame.
        ASSERT_NO_FATAL_FAILURE(Launch(Options()));
        ASSERT_TRUE(WaitConnected());
        trigger = frame->tcPanel;
    }
    virtual std::string Options() const { return ""; }

    TriggerControl* trigger = nullptr;
};

}  // namespace

TEST_F(Trigger, SwitchingOnEnablesTheEdgesAndTheSourcesThatAreOn) {
    // Input 1 is already on after launch, so this click gives the pattern of inputs 1 and 3 on, 2
    // and 4 off that the expected array below checks.
    ASSERT_TRUE(Click(frame->icPanels[2]->ooButton));
    ASSERT_TRUE(frame->icPanels[2]->ooButton->GetValue());
    EXPECT_FALSE(trigger->risingEdgeButton->IsEnabled()) << "nothing can be clicked while the trigger is off";
    EXPECT_FALSE(Click(trigger->risingEdgeButton));

    // Read after the channel click and just before the trigger click, so that the growth checked
    // below cannot come from switching input 3 on.
    const unsigned interruptions = frame->dManager->interruptions;
    ASSERT_TRUE(Click(trigger->ooButton));
    EXPECT_TRUE(trigger->IsOn());
    EXPECT_EQ(trigger->ooButton->GetLabel(), "Trigger On");
    const bool expected[4] = {true, false, true, false};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(trigger->chButtons[n]->IsEnabled(), expected[n]) << "Channel " << n + 1;
    EXPECT_TRUE(trigger->risingEdgeButton->IsEnabled());
    EXPECT_TRUE(trigger->fallingEdgeButton->IsEnabled());
    // The whole vector is compared, so the trigger tab has to be there and be the only tab on the
    // right shifter.
    EXPECT_EQ(frame->rightShifterPanel->tabs, std::vector<LevelShifterTab*>{frame->triggerTab});
    EXPECT_TRUE(SimState()["trigger"]["on"]);
    EXPECT_EQ(SimState()["trigger"]["source"], 1);
    EXPECT_GT(frame->dManager->interruptions, interruptions) << "the sweep restarts";

    // The source buttons must follow the inputs while the trigger is on, not just be set up at the
    // moment it is switched on.
    ASSERT_TRUE(Click(frame->icPanels[3]->ooButton));
    EXPECT_TRUE(trigger->ch4button->IsEnabled()) << "a channel switched on while the trigger is on";
}

TEST_F(Trigger, SourceAndEdgeClicksReachTheInstrumentAndOffAndOnAgainKeepsThem) {
    ASSERT_TRUE(Click(frame->icPanels[2]->ooButton));
    ASSERT_TRUE(Click(trigger->ooButton));
    unsigned interruptions = frame->dManager->interruptions;
    ASSERT_TRUE(Click(trigger->ch3button));
    EXPECT_EQ(SimState()["trigger"]["source"], 3);
    EXPECT_GT(frame->dManager->interruptions, interruptions);

    // Emptying the log and reading the counter again separates the edge click from the source
    // click before it.
    vantor_sim::clearCallLog();
    interruptions = frame->dManager->interruptions;
    ASSERT_TRUE(Click(trigger->fallingEdgeButton));
    std::vector<std::string> sent;
    // Keeps just the edge and source calls, in the order they were made, and cuts the arguments
    // after the first comma: arguments of the form "handle, 1" become "1".
    for (const vantor_sim::Call& call : vantor_sim::callLog()) {
        if (call.name == "Vantor_set_trigger_edge" || call.name == "Vantor_set_trigger_source")
            sent.push_back(call.name + " " + call.args.substr(call.args.find(", ") + 2));
    }
    // Comparing the whole list fixes the order as well: the falling edge goes out as 1, followed
    // by the source that was already selected, each once.
    EXPECT_EQ(sent, (std::vector<std::string>{"Vantor_set_trigger_edge 1", "Vantor_set_trigger_source 3"}));
    // Two calls are sent for one click, but the sweep may be interrupted just once, hence the
    // exact count instead of a mere increase.
    EXPECT_EQ(frame->dManager->interruptions, interruptions + 1);
    EXPECT_EQ(SimState()["trigger"]["edge"], "falling");
    EXPECT_EQ(SimState()["trigger"]["source"], 3);

    ASSERT_TRUE(Click(trigger->ooButton));
    EXPECT_FALSE(trigger->IsOn());
    EXPECT_EQ(trigger->ooButton->GetLabel(), "Trigger Off");
    EXPECT_FALSE(SimState()["trigger"]["on"]);
    for (wxRadioButton* button : trigger->chButtons)
        EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(trigger->risingEdgeButton->IsEnabled());
    EXPECT_FALSE(trigger->fallingEdgeButton->IsEnabled());
    EXPECT_TRUE(frame->rightShifterPanel->tabs.empty());

    // On again sends the source and edge kept while off.
    vantor_sim::clearCallLog();
    ASSERT_TRUE(Click(trigger->ooButton));
    const std::vector<std::string> sources = ArgsOf("Vantor_set_trigger_source");
    // Fatal, because the next line indexes the first element. That line takes the text after the
    // last comma, which is the source argument.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].substr(sources[0].rfind(", ") + 2), "3");
    EXPECT_EQ(SimState()["trigger"]["edge"], "falling");
    EXPECT_EQ(SimState()["trigger"]["source"], 3);
}

// Both passes run in one window. The first leaves channel 2 off, the trigger off and the source at
// 0, and the second builds its own state up from there.
TEST_F(Trigger, SourceChannelSwitchedOffTurnsTheTriggerOffAndClearsTheSource) {
    for (bool triggerOn : {true, false}) {
        SCOPED_TRACE(triggerOn ? "trigger on" : "trigger off");
        // The button toggles, so clicking it without this check could switch the channel off
        // instead of on.
        if (!frame->icPanels[1]->ooButton->GetValue())
            Click(frame->icPanels[1]->ooButton);
        Click(trigger->ooButton);  // on, so that "Channel 2" can be clicked
        Click(trigger->ch2button);
        if (!triggerOn)
            Click(trigger->ooButton);
        // The results of the clicks above are not checked, so these assertions establish the
        // starting state. Without them the expectations below could pass with channel 2 never
        // having been the source.
        ASSERT_EQ(trigger->GetSelectedSource(), 2);
        ASSERT_EQ(trigger->IsOn(), triggerOn);

        Click(frame->icPanels[1]->ooButton);
        EXPECT_FALSE(trigger->IsOn());
        EXPECT_EQ(trigger->GetSelectedSource(), 0);
        EXPECT_FALSE(trigger->ch2button->IsEnabled());
        EXPECT_TRUE(frame->rightShifterPanel->tabs.empty());
        EXPECT_FALSE(SimState()["trigger"]["on"]);
    }
}

struct NoSourceCase {
    const char* name;
    // Channel numbers from 1, in the order they are clicked. {4, 2} expects source 2, which tells
    // the lowest input apart from the first one switched on.
    std::vector<int> inputsOn;
    int source;  ///< what the trigger comes on with; 0: it stays off
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of a dump of the struct.
void PrintTo(const NoSourceCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerWithoutSource : public Trigger, public ::testing::WithParamInterface<NoSourceCase> {};

// The source input switched off clears the source. Switched on again, the
// trigger takes the lowest input that is on, in the window and on the
// instrument alike; with no input on there is nothing to trigger on.
TEST_P(TriggerWithoutSource, SwitchingOnTakesTheLowestInputThatIsOnOrStaysOff) {
    const NoSourceCase& c = GetParam();
    // Input 1 is on after launch, so this click switches it off, and that clears the source.
    Click(frame->icPanels[0]->ooButton);
    ASSERT_EQ(trigger->GetSelectedSource(), 0) << "input 1 was the source";
    for (int n : c.inputsOn)
        ASSERT_TRUE(Click(frame->icPanels[n - 1]->ooButton));

    // Cleared after the input clicks, so the count of source calls below covers the trigger click
    // alone.
    vantor_sim::clearCallLog();
    ASSERT_TRUE(Click(trigger->ooButton));
    const nlohmann::json device = SimState()["trigger"];
    if (c.source == 0) {
        EXPECT_FALSE(trigger->IsOn());
        EXPECT_EQ(trigger->ooButton->GetLabel(), "Trigger Off");
        EXPECT_EQ(trigger->GetSelectedSource(), 0);
        EXPECT_TRUE(frame->rightShifterPanel->tabs.empty());
        EXPECT_FALSE(device["on"]);
        return;
    }
    EXPECT_TRUE(trigger->IsOn());
    EXPECT_EQ(trigger->ooButton->GetLabel(), "Trigger On");
    EXPECT_EQ(trigger->GetSelectedSource(), c.source);
    for (int n = 1; n <= 4; ++n) {
        const bool on = std::find(c.inputsOn.begin(), c.inputsOn.end(), n) != c.inputsOn.end();
        EXPECT_EQ(trigger->chButtons[n - 1]->IsEnabled(), on) << "Channel " << n;
    }
    EXPECT_TRUE(device["on"]);
    EXPECT_EQ(device["source"], c.source);
    const std::vector<std::string> sources = ArgsOf("Vantor_set_trigger_source");
    ASSERT_EQ(sources.size(), 1u) << "the source is sent once";
    EXPECT_EQ(sources[0].substr(sources[0].rfind(", ") + 2), std::to_string(c.source));
}

// GoogleTest builds the test names from the case names, which therefore have to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerWithoutSource,
                         ::testing::Values(NoSourceCase{"Input1Again", {1}, 1},
                                           NoSourceCase{"Input3", {3}, 3},
                                           NoSourceCase{"Inputs2And4", {4, 2}, 2},
                                           NoSourceCase{"NoInput", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Trigger, ReconnectionLeavesTheTriggerOff) {
    Click(trigger->ooButton);
    ASSERT_TRUE(SimState()["trigger"]["on"]);
    ASSERT_TRUE(Reconnect());
    EXPECT_FALSE(trigger->IsOn());
    EXPECT_TRUE(trigger->ooButton->IsEnabled());
    EXPECT_FALSE(trigger->risingEdgeButton->IsEnabled());
    EXPECT_TRUE(frame->rightShifterPanel->tabs.empty());
    const nlohmann::json state = SimState();
    EXPECT_FALSE(state["trigger"]["on"]);
    EXPECT_EQ(state["trigger"]["source"], 1);
    EXPECT_EQ(state["trigger"]["edge"], "rising");
    EXPECT_EQ(state["trigger"]["level"], 0.0);
    EXPECT_EQ(frame->triggerTab->level, 0.0);
}

namespace {

/// A faster clock, so that triggered sweeps of a 1 Hz signal come quickly.
class TriggeredTrace : public Trigger {
protected:
    std::string Options() const override { return "speed=20"; }

    /// One complete single sweep of channel 1, as the canvas holds it.
    std::vector<std::pair<double, double>> SingleSweep() {
        // Selecting entry 1 starts a single sweep, and the run control reporting itself stopped
        // marks its end. The wait uses EXPECT because a fatal assertion cannot be used in a
        // function that returns a value; after a timeout the trace is still returned, and the
        // caller's size check guards against a short one.
        frame->rcPanel->SetSelection(1);
        EXPECT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }, 30));
        return CopyPairs(frame->graphPanel->newTraceData[0]);
    }
};

}  // namespace

TEST_F(TriggeredTrace, SweepsPutTheLevelCrossingAtTheTriggerPosition) {
    frame->rcPanel->SetSelection(2);
    Vantor_set_AX_on(Vantor, 1, true);  // A1, 1 V unipolar sine at 1 Hz, is wired to input 1
    SetTimeBase(4);                     // 100 ms/div: a sweep of 1.2 periods
    Click(trigger->ooButton);
    // Half of the 0 to 1 V swing is where the sine is steepest, about 3.1 V/s at 1 Hz, so a shift
    // in time shows there as the largest change in voltage.
    frame->triggerTab->SetLevel(0.5);
    ASSERT_TRUE(trigger->IsOn());

    std::vector<std::vector<std::pair<double, double>>> sweeps;
    for (int i = 0; i < 3; ++i)
        sweeps.push_back(SingleSweep());
    for (size_t i = 0; i < sweeps.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& sweep = sweeps[i];
        // Fatal because the indexing below relies on it. Sweep 0 passes this check first, so
        // comparing later sweeps with it sample by sample stays in range.
        ASSERT_EQ(sweep.size(), 2400u * 4) << "one channel: 48 × 200 samples";
        // The crossing lies one division (a twelfth of the sweep) in.
        const size_t at = sweep.size() / 12;
        // With 9600 samples the crossing is expected at index 800. Samples are 1.2 s / 9600 = 125
        // µs apart, so 0.02 V allows a shift of roughly 50 samples.
        EXPECT_NEAR(sweep[at].second, 0.5, 0.02);
        // The level alone would also match a falling crossing. The 80 samples between these two
        // points span 10 ms, in which the sine climbs about 0.03 V.
        EXPECT_LT(sweep[at - 40].second, sweep[at + 40].second) << "rising";
        // Sweep 0 is the reference, so comparing it with itself would prove nothing.
        if (i > 0) {
            double worst = 0;
            for (size_t k = 0; k < sweep.size(); ++k)
                worst = std::max(worst, std::abs(sweep[k].second - sweeps[0][k].second));
            // At the steepest part of the sine, 0.03 V corresponds to a shift of just under 10 ms,
            // less than a tenth of a division.
            EXPECT_LT(worst, 0.03) << "the trace stands still from sweep to sweep";
        }
    }
}
