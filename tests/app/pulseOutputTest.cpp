// The pulse outputs P1 and P2 on the real widgets: changes are only marked,
// and the send timer's tick sends both outputs' values together.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "appHarness.h"
#include "dialogs.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "sliderEvents.h"

namespace {

// Matches the on/off calls as well as the paired duty and frequency calls, so an empty filtered
// list means that neither a switch nor a value was sent.
const char* const kPulsePrefix = "Vantor_set_P";

// Each test starts connected, with both outputs off at 50% and 1 Hz, nothing waiting to be sent
// and an empty call log. The widget pointers belong to the launched window and are valid only
// after SetUp has passed its checks.
class PulseOutputs : public AppTest {
protected:
    void SetUp() override {
        // A fatal failure inside Launch returns only from Launch; the wrapper ends SetUp too,
        // before `frame` is used.
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        panel = frame->poPanel;
        p1 = panel->poControls[0];
        p2 = panel->poControls[1];
        // The first tick after connecting sends the defaults; from then on
        // the test decides when the timer fires.
        ASSERT_TRUE(WaitPulsesSent());
        HoldTimer(panel->updateTimer);
        // Cleared after the timer is held, so that no tick of its own can add calls between the
        // clearing and the test.
        vantor_sim::clearCallLog();
    }

    /// What one tick sends.
    std::vector<std::string> TickSends() {
        // The log is emptied first, so a switching call made earlier does not count as sent by the
        // tick. A test that wants to check such a call must read the log before calling this.
        vantor_sim::clearCallLog();
        Tick(panel->updateTimer);
        return CallsStartingWith(kPulsePrefix);
    }

    PoPanel* panel = nullptr;
    PoControl* p1 = nullptr;
    PoControl* p2 = nullptr;
};

}  // namespace

using PulseStart = AppTest;

// Runs on the plain fixture because PulseOutputs::SetUp lets the first tick pass and then clears
// the very calls examined here.
TEST_F(PulseStart, ConnectingSendsDutiesFrequenciesDutiesOnTheFirstTickWithBothOff) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    // The first tick sends duties, frequencies and duties again, so the second duty call marks its
    // end. Waiting for only one could read the log halfway through.
    ASSERT_TRUE(PumpUntil([] { return CallsNamed("Vantor_set_P1_P2_duty_percentages").size() >= 2; }));
    std::vector<std::string> sent;
    for (const vantor_sim::Call& call : AfterFirstOpen(vantor_sim::callLog())) {
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        if (call.name.rfind(kPulsePrefix, 0) == 0)
            sent.push_back(call.text());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "Vantor_set_PX_on(h1, 1, false)",
                        "Vantor_set_PX_on(h1, 2, false)",
                        "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)",
                        "Vantor_set_P1_P2_frequencies_in_hz(h1, 1, 1)",
                        "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)",
                    }));
    PoControl* first = frame->poPanel->poControls[0];
    EXPECT_EQ(first->ooButton->GetLabel(), "P1 Off");
    EXPECT_TRUE(first->ooButton->IsEnabled());
    EXPECT_FALSE(first->ooButton->GetValue());
    EXPECT_FALSE(first->dSlider->slider->IsEnabled());
    EXPECT_FALSE(first->pfSlider->slider->IsEnabled());
    EXPECT_EQ(first->dSlider->valueLabel->label, "50%");
    EXPECT_EQ(first->pfSlider->valueLabel->label, "1 Hz");
}

TEST_F(PulseOutputs, DutyReleaseSendsBothDutiesOnTheNextTickAndNoFrequency) {
    // P2 must be on, since the sliders of an output that is off are disabled. Clearing the log
    // afterwards drops the switching call, which would otherwise break the check that nothing is
    // sent before the tick.
    Click(p2->ooButton);
    vantor_sim::clearCallLog();
    DragThumb(p2->dSlider->slider, {30});
    EXPECT_EQ(p2->dSlider->valueLabel->label, "30%");
    EXPECT_TRUE(CallsStartingWith(kPulsePrefix).empty()) << "nothing is sent before the tick";
    // One call carries both duties, so P1's untouched 50 travels with P2's new 30.
    EXPECT_EQ(TickSends(), std::vector<std::string>{"Vantor_set_P1_P2_duty_percentages(h1, 50, 30)"});
    EXPECT_DOUBLE_EQ(SimState()["pulse"][1]["duty"].get<double>(), 30);
    EXPECT_TRUE(TickSends().empty()) << "sent once";
}

TEST_F(PulseOutputs, FrequencyReleaseSendsFrequenciesThenDuties) {
    Click(p1->ooButton);
    // The slider is logarithmic with 100 steps per decade: position 300 is 10^(300/100) = 1000 Hz,
    // and position 200 below is 100 Hz.
    DragThumb(p1->pfSlider->slider, {300});
    EXPECT_EQ(p1->pfSlider->valueLabel->label, "1 kHz");
    EXPECT_EQ(TickSends(), (std::vector<std::string>{"Vantor_set_P1_P2_frequencies_in_hz(h1, 1000, 1)",
                                                     "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)"}));
    // A click on the frequency track is a movement the user ends too.
    ClickTrack(p1->pfSlider->slider, 200);
    EXPECT_EQ(TickSends(), (std::vector<std::string>{"Vantor_set_P1_P2_frequencies_in_hz(h1, 100, 1)",
                                                     "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)"}));
}

// Three releases before one tick collapse into a single sequence. The duty change accounts for the
// leading duty call, and the frequency change for the frequency call and the duties after it.
// Position 100 is 10 Hz.
TEST_F(PulseOutputs, DutyAndFrequencyInOnePeriodSendDutiesFrequenciesDuties) {
    Click(p1->ooButton);
    Click(p2->ooButton);
    DragThumb(p1->dSlider->slider, {70});
    DragThumb(p2->pfSlider->slider, {100});
    DragThumb(p2->dSlider->slider, {20});
    EXPECT_EQ(TickSends(), (std::vector<std::string>{"Vantor_set_P1_P2_duty_percentages(h1, 70, 20)",
                                                     "Vantor_set_P1_P2_frequencies_in_hz(h1, 1, 10)",
                                                     "Vantor_set_P1_P2_duty_percentages(h1, 70, 20)"}));
}

TEST_F(PulseOutputs, ClickOnTheDutyTrackSendsTheDutyItShows) {
    Click(p1->ooButton);
    ClickTrack(p1->dSlider->slider, 60);
    EXPECT_EQ(p1->dSlider->valueLabel->label, "60%");
    EXPECT_EQ(TickSends(), std::vector<std::string>{"Vantor_set_P1_P2_duty_percentages(h1, 60, 50)"});
    // A single step away from the clicked position must still count as a change.
    DragThumb(p1->dSlider->slider, {61});
    EXPECT_EQ(TickSends(), std::vector<std::string>{"Vantor_set_P1_P2_duty_percentages(h1, 61, 50)"});
}

TEST_F(PulseOutputs, SwitchingSendsOnlyTheOnState) {
    Click(p1->ooButton);
    // Read without a tick: the on state goes out at once, and the empty tick below shows that
    // switching marks neither duty nor frequency.
    EXPECT_EQ(CallsStartingWith(kPulsePrefix), std::vector<std::string>{"Vantor_set_PX_on(h1, 1, true)"});
    EXPECT_EQ(p1->ooButton->GetLabel(), "P1 On");
    EXPECT_TRUE(p1->dSlider->slider->IsEnabled());
    EXPECT_TRUE(p1->pfSlider->slider->IsEnabled());
    EXPECT_TRUE(TickSends().empty());
    EXPECT_TRUE(SimState()["pulse"][0]["on"]);
    DragThumb(p1->dSlider->slider, {40});
    // Delivers the pending 40, so nothing is waiting when the output is switched off.
    Tick(panel->updateTimer);

    vantor_sim::clearCallLog();
    Click(p1->ooButton);
    EXPECT_EQ(CallsStartingWith(kPulsePrefix), std::vector<std::string>{"Vantor_set_PX_on(h1, 1, false)"});
    EXPECT_EQ(p1->ooButton->GetLabel(), "P1 Off");
    EXPECT_FALSE(p1->dSlider->slider->IsEnabled());
    EXPECT_EQ(p1->dSlider->slider->GetValue(), 40) << "off keeps the setting";
}

// The text and button given to the dialog, and the duty that must then be shown and sent.
struct DutyEntry {
    const char* typed;
    int answer;
    int duty;
};

void PrintTo(const DutyEntry& e, std::ostream* os) {
    *os << (e.answer == wxID_OK ? "typed \"" + std::string(e.typed) + "\"" : std::string("cancelled"));
}

class DutyEntries : public PulseOutputs, public ::testing::WithParamInterface<DutyEntry> {};

TEST_P(DutyEntries, TypedDutyIsTruncatedClampedAndSentOnTheNextTick) {
    const DutyEntry& e = GetParam();
    EntryShown shown;
    // P2 is still off here: its value label takes the right click although its slider is disabled.
    wxTEST_DIALOG(RightClick(p2->dSlider->valueLabel),
                  wxExpectModal<wxTextEntryDialog>(e.typed, e.answer, &shown));
    EXPECT_TRUE(shown.message.Contains("P2")) << shown.message;
    EXPECT_TRUE(shown.message.Contains("Duty")) << shown.message;
    EXPECT_EQ(shown.defaultText, " 50");
    EXPECT_EQ(p2->dSlider->slider->GetValue(), e.duty);
    EXPECT_EQ(p2->dSlider->valueLabel->label, wxString::Format("%d%%", e.duty));
    EXPECT_TRUE(CallsStartingWith(kPulsePrefix).empty());
    // This holds for the cancelled row too: closing the dialog without a new value still sends the
    // unchanged 50.
    EXPECT_EQ(TickSends(), std::vector<std::string>{"Vantor_set_P1_P2_duty_percentages(h1, 50, " +
                                                    std::to_string(e.duty) + ")"});
}

// The limits are 1 and 99: 0.5 truncates to 0 and is raised to 1, while 33.9 becomes 33. No int
// can hold -1e300, so that row also covers input that cannot simply be converted.
INSTANTIATE_TEST_SUITE_P(Typed, DutyEntries,
                         ::testing::Values(DutyEntry{"120", wxID_OK, 99}, DutyEntry{"0.5", wxID_OK, 1},
                                           DutyEntry{"33.9", wxID_OK, 33}, DutyEntry{"-1e300", wxID_OK, 1},
                                           DutyEntry{"", wxID_CANCEL, 50}));

// `position` is 100 × log10(hertz) cut to an integer: 1500 Hz gives 317.6 and so 317, and 25000 Hz
// gives 439.8 and so 439. The typed frequency itself is kept exactly, not rounded to the thumb's
// step.
struct PulseFrequencyEntry {
    const char* typed;
    int answer;
    double hertz;
    int position;
};

void PrintTo(const PulseFrequencyEntry& e, std::ostream* os) {
    *os << (e.answer == wxID_OK ? "typed \"" + std::string(e.typed) + "\"" : std::string("cancelled"));
}

class PulseFrequencyEntries : public PulseOutputs,
                              public ::testing::WithParamInterface<PulseFrequencyEntry> {};

TEST_P(PulseFrequencyEntries, TypedFrequencyIsHeldWithinRangeAndSentOnTheNextTick) {
    const PulseFrequencyEntry& e = GetParam();
    // On, so that its slider takes the right click: a disabled one takes none.
    ASSERT_TRUE(Click(p1->ooButton));
    vantor_sim::clearCallLog();
    EntryShown shown;
    wxTEST_DIALOG(RightClick(p1->pfSlider->slider),
                  wxExpectModal<wxTextEntryDialog>(e.typed, e.answer, &shown));
    EXPECT_TRUE(shown.message.Contains("Enter P1 Frequency")) << shown.message;
    EXPECT_EQ(shown.defaultText, "1");
    EXPECT_NEAR(p1->pfSlider->GetValue(), e.hertz, e.hertz * 1e-12);
    EXPECT_EQ(p1->pfSlider->slider->GetValue(), e.position);
    EXPECT_TRUE(CallsStartingWith(kPulsePrefix).empty());
    const auto sent = TickSends();
    // Two calls are expected even after a cancel, which resends the unchanged 1 Hz.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)");
    EXPECT_NEAR(SimState()["pulse"][0]["freq"].get<double>(), e.hertz, e.hertz * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Typed, PulseFrequencyEntries,
                         ::testing::Values(PulseFrequencyEntry{"0.2", wxID_OK, 1, 0},
                                           PulseFrequencyEntry{"30000", wxID_OK, 25000, 439},
                                           PulseFrequencyEntry{"1500", wxID_OK, 1500, 317},
                                           PulseFrequencyEntry{"", wxID_CANCEL, 1, 0}));

TEST_F(PulseOutputs, DraggingTheFrequencyToTheFarRightStopsAt25kHz) {
    Click(p2->ooButton);
    // Position 439 by itself stands for about 24547 Hz, so the 25000 sent comes from the upper
    // limit and is not read back from the thumb.
    DragThumb(p2->pfSlider->slider, {300, 440});
    EXPECT_EQ(p2->pfSlider->slider->GetValue(), 439);
    EXPECT_EQ(p2->pfSlider->valueLabel->label, "25 kHz");
    EXPECT_EQ(TickSends(), (std::vector<std::string>{"Vantor_set_P1_P2_frequencies_in_hz(h1, 1, 25000)",
                                                     "Vantor_set_P1_P2_duty_percentages(h1, 50, 50)"}));
}

TEST_F(PulseOutputs, EveryDropLeavesTheThumbThereAndTheWindowAgreeingWithTheDevice) {
    Click(p2->ooButton);
    wxSlider* slider = p2->pfSlider->slider;
    // From the far end down: the thumb starts at 0, where a drop moves nothing.
    for (int position = 439; position >= 0; --position) {
        DragThumb(slider, {position});
        ASSERT_EQ(slider->GetValue(), position);
        const auto sent = TickSends();
        ASSERT_EQ(sent.size(), 2u) << position;
        // Takes the number after the last comma, which is P2's frequency; atof stops at the
        // closing bracket. Because it comes from logged text, it is compared less strictly than
        // the slider's own value below.
        const double hertz = std::atof(sent[0].c_str() + sent[0].rfind(", ") + 2);
        ASSERT_NEAR(hertz, p2->pfSlider->GetValue(), hertz * 1e-5) << position;
        ASSERT_NEAR(p2->pfSlider->GetValue(), std::pow(10.0, position / 100.0), 1e-9 * hertz) << position;
    }
}

TEST_F(PulseOutputs, ShutdownStopsTheTimerAndStartupSendsTheDefaultsAgain) {
    Click(p1->ooButton);
    // This duty is never ticked out, so the reconnection must discard a pending change as well as
    // reset the slider.
    DragThumb(p1->dSlider->slider, {10});
    frame->Shutdown();
    EXPECT_FALSE(panel->updateLoopOn);
    EXPECT_FALSE(p1->ooButton->IsEnabled());
    EXPECT_FALSE(p1->ooButton->GetValue());
    ASSERT_TRUE(WaitConnected()) << "the acquisition thread reconnects";
    // The instrument's duty is read only once the mark is cleared; before that, the defaults might
    // not have been sent yet.
    ASSERT_TRUE(PumpUntil([this] { return !panel->dutyNeedsUpdate; }));
    EXPECT_EQ(p1->dSlider->slider->GetValue(), 50);
    EXPECT_DOUBLE_EQ(SimState()["pulse"][0]["duty"].get<double>(), 50);
}
