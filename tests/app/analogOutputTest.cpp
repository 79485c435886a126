// The analog outputs A1 and A2 on the real widgets: what connecting, switching,
// typing and dragging send to the simulated instrument.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "aoControl.h"
#include "appHarness.h"
#include "colours.h"
#include "dialogs.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "sliderEvents.h"

namespace {

// Keeps the log's order and drops calls to other channels, so a caller can compare a whole
// sequence for one output. Both rfind(..., 0) == 0 tests mean "starts with". The comma that ends
// the prefix matters: "h1, 1," matches channel 1 but would not match a channel 10.
std::vector<std::string> OutputCallsOfChannel(const std::vector<vantor_sim::Call>& calls, int channel) {
    const std::string prefix = "h1, " + std::to_string(channel) + ",";
    std::vector<std::string> found;
    for (const vantor_sim::Call& call : calls) {
        if (call.name.rfind("Vantor_set_AX_", 0) == 0 && call.args.rfind(prefix, 0) == 0)
            found.push_back(call.text());
    }
    return found;
}

// Gives each test a freshly launched, connected window with both outputs still at their defaults.
// The tests rely on that starting point, for instance when they expect 1 V or 1 Hz before anything
// was typed.
class AnalogOutputs : public AppTest {
protected:
    void SetUp() override {
        // A fatal failure inside Launch() only returns from Launch(). The macro makes SetUp stop
        // as well, before frame is dereferenced below.
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        a1 = frame->aoPanel->aoControls[0];
        a2 = frame->aoPanel->aoControls[1];
    }

    // Borrowed from the panel inside the main window, so valid only while that window is open. The
    // tests must not delete them.
    AoControl* a1 = nullptr;
    AoControl* a2 = nullptr;
};

}  // namespace

TEST_F(AnalogOutputs, ConnectingSendsEachOutputItsDefaultsInOrderAndLeavesItOff) {
    const auto calls = AfterFirstOpen(vantor_sim::callLog());
    for (int channel = 1; channel <= 2; ++channel) {
        const std::string ch = std::to_string(channel);
        // Comparing whole vectors checks the order too, and fails on a missing, repeated or
        // additional setter call for this channel.
        EXPECT_EQ(OutputCallsOfChannel(calls, channel),
                  (std::vector<std::string>{
                      "Vantor_set_AX_on(h1, " + ch + ", false)",
                      "Vantor_set_AX_frequency_in_hz(h1, " + ch + ", 1)",
                      "Vantor_set_AX_amplitude(h1, " + ch + ", 1)",
                      "Vantor_set_AX_unipolar(h1, " + ch + ", true)",
                      "Vantor_set_AX_wave_type(h1, " + ch + ", 0)",
                  }))
            << "A" << channel;
        // Channels count from 1 in the driver calls, but the simulator's array counts from 0.
        const nlohmann::json state = SimState()["analog"][channel - 1];
        EXPECT_FALSE(state["on"]);
        EXPECT_EQ(state["wave"], "sine");
        EXPECT_TRUE(state["unipolar"]);
    }
    EXPECT_EQ(a1->ooButton->GetLabel(), "A1 Off");
    EXPECT_TRUE(a1->ooButton->IsEnabled());
    EXPECT_FALSE(a1->ooButton->GetValue());
    EXPECT_FALSE(a1->aSlider->slider->IsEnabled());
    EXPECT_FALSE(a1->fSlider->slider->IsEnabled());
    EXPECT_FALSE(a1->sinButton->IsEnabled());
    EXPECT_TRUE(a1->sinButton->GetValue());
    EXPECT_TRUE(a1->uniButton->GetValue());
    EXPECT_EQ(a1->aSlider->slider->GetValue(), 4) << "1 V";
    EXPECT_EQ(a1->aSlider->valueLabel->label, "1.00 V");
    EXPECT_EQ(a1->fSlider->valueLabel->label, "1 Hz");
    EXPECT_EQ(a1->aSlider->topLabel->GetForegroundColour(), CaptionColour(false));
}

TEST_F(AnalogOutputs, SwitchingSendsOnlyTheOnStateAndKeepsTheSettings) {
    vantor_sim::clearCallLog();
    Click(a1->ooButton);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"), std::vector<std::string>{"Vantor_set_AX_on(h1, 1, true)"});
    EXPECT_TRUE(SimState()["analog"][0]["on"]);
    EXPECT_FALSE(SimState()["analog"][1]["on"]);
    EXPECT_EQ(a1->ooButton->GetLabel(), "A1 On");
    EXPECT_TRUE(a1->aSlider->slider->IsEnabled());
    EXPECT_TRUE(a1->triButton->IsEnabled());
    EXPECT_EQ(a1->fSlider->topLabel->GetForegroundColour(), CaptionColour(true));

    // One slider step is 0.25 V, so position 12 stands for 3.0 V. This moves the amplitude off its
    // default; otherwise the checks below could not tell a kept setting from a reset one.
    DragThumb(a1->aSlider->slider, {12});
    ASSERT_DOUBLE_EQ(SimState()["analog"][0]["amp"].get<double>(), 3.0);

    vantor_sim::clearCallLog();
    Click(a1->ooButton);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"),
              std::vector<std::string>{"Vantor_set_AX_on(h1, 1, false)"});
    EXPECT_EQ(a1->ooButton->GetLabel(), "A1 Off");
    EXPECT_FALSE(a1->aSlider->slider->IsEnabled());
    EXPECT_EQ(a1->aSlider->slider->GetValue(), 12) << "off keeps the setting";

    vantor_sim::clearCallLog();
    Click(a1->ooButton);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"), std::vector<std::string>{"Vantor_set_AX_on(h1, 1, true)"});
    // The log above holds only the on call, so the 3 V must have stayed in the device while the
    // output was off.
    EXPECT_DOUBLE_EQ(SimState()["analog"][0]["amp"].get<double>(), 3.0);
}

TEST_F(AnalogOutputs, TriangleOnA2TouchesOnlyChannelTwosWave) {
    // The wave buttons are disabled while an output is off, so A2 is switched on first. The log is
    // cleared afterwards to keep that on call out of the comparison.
    Click(a2->ooButton);
    vantor_sim::clearCallLog();
    Click(a2->triButton);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"),
              std::vector<std::string>{"Vantor_set_AX_wave_type(h1, 2, 1)"});
    EXPECT_EQ(SimState()["analog"][1]["wave"], "triangle");
    EXPECT_EQ(SimState()["analog"][0]["wave"], "sine");
    EXPECT_TRUE(a2->uniButton->GetValue()) << "the polarity group is a group of its own";
    EXPECT_TRUE(a1->sinButton->GetValue()) << "A1's groups are apart from A2's";
    EXPECT_TRUE(a1->uniButton->GetValue());

    vantor_sim::clearCallLog();
    Click(a2->biButton);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"),
              std::vector<std::string>{"Vantor_set_AX_unipolar(h1, 2, false)"});
    EXPECT_TRUE(a2->triButton->GetValue());
    EXPECT_EQ(a2->aSlider->valueLabel->label, "1.00 V") << "polarity leaves the amplitude label alone";
}

// One answer to the amplitude dialog and the state expected after it. volts is position × 0.25,
// the value after limiting and snapping, not the number typed. A cancelled row expects the
// untouched default.
struct AmplitudeEntry {
    const char* typed;
    int answer;  // wxID_OK or wxID_CANCEL
    double volts;
    int position;
    const char* label;
};

// GoogleTest finds this overload through the parameter's type and uses it to describe a failing
// row; without it the struct would be printed as raw bytes.
void PrintTo(const AmplitudeEntry& e, std::ostream* os) {
    *os << (e.answer == wxID_OK ? "typed \"" + std::string(e.typed) + "\"" : std::string("cancelled"));
}

class AmplitudeEntries : public AnalogOutputs, public ::testing::WithParamInterface<AmplitudeEntry> {};

// The output is off, so the slider is disabled; the label still takes the
// right click, and the entry is sent.
TEST_P(AmplitudeEntries, RightClickOnTheLabelSetsAndSendsTheTypedAmplitude) {
    const AmplitudeEntry& e = GetParam();
    vantor_sim::clearCallLog();
    EntryShown shown;
    // The hook answers the modal dialog in place of a user, and the test fails if the click opens
    // none. It also fills shown, which the next checks read.
    wxTEST_DIALOG(RightClick(a1->aSlider->valueLabel),
                  wxExpectModal<wxTextEntryDialog>(e.typed, e.answer, &shown));
    EXPECT_TRUE(shown.message.Contains("Enter A1 Amplitude")) << shown.message;
    EXPECT_EQ(shown.defaultText, "1");
    EXPECT_EQ(a1->aSlider->slider->GetValue(), e.position);
    EXPECT_DOUBLE_EQ(a1->aSlider->GetValue(), e.volts);
    EXPECT_EQ(a1->aSlider->valueLabel->label, e.label);
    char expected[80];
    // %g drops trailing zeros, as the expected log text does: 1.0 becomes "1" and 4.75 stays
    // "4.75".
    std::snprintf(expected, sizeof expected, "Vantor_set_AX_amplitude(h1, 1, %g)", e.volts);
    // Holds for the cancelled row as well: exactly one amplitude call is expected there, repeating
    // the unchanged 1 V.
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"), std::vector<std::string>{expected});
    EXPECT_DOUBLE_EQ(SimState()["analog"][0]["amp"].get<double>(), e.volts);
}

// 2.6 V is 10.4 steps and lands on step 10, or 2.5 V. Entries outside 0.5 to 4.75 V go to the
// nearer end, steps 2 and 19. 1e300 is far beyond what an int can hold, so it has to be limited
// before it becomes a position.
INSTANTIATE_TEST_SUITE_P(Typed, AmplitudeEntries,
                         ::testing::Values(AmplitudeEntry{"2.6", wxID_OK, 2.5, 10, "2.50 V"},
                                           AmplitudeEntry{"7", wxID_OK, 4.75, 19, "4.75 V"},
                                           AmplitudeEntry{"0.1", wxID_OK, 0.5, 2, "0.50 V"},
                                           AmplitudeEntry{"1e300", wxID_OK, 4.75, 19, "4.75 V"},
                                           AmplitudeEntry{"1", wxID_OK, 1.0, 4, "1.00 V"},
                                           AmplitudeEntry{"", wxID_CANCEL, 1.0, 4, "1.00 V"}));

// Unlike an amplitude, a typed frequency is not snapped to a slider step: hertz is the entry
// limited to 0.1 to 25000, while position is only the nearest step at or below it.
struct FrequencyEntry {
    const char* typed;
    double hertz;
    int position;
    const char* label;
};

void PrintTo(const FrequencyEntry& e, std::ostream* os) {
    *os << "typed \"" << e.typed << "\"";
}

class FrequencyEntries : public AnalogOutputs, public ::testing::WithParamInterface<FrequencyEntry> {};

TEST_P(FrequencyEntries, RightClickOnTheSliderHoldsTheTypedFrequencyWithinRange) {
    const FrequencyEntry& e = GetParam();
    // This test right-clicks the slider itself, not the label, so the output must be on for the
    // slider to be enabled.
    Click(a2->ooButton);
    vantor_sim::clearCallLog();
    EntryShown shown;
    wxTEST_DIALOG(RightClick(a2->fSlider->slider),
                  wxExpectModal<wxTextEntryDialog>(e.typed, wxID_OK, &shown));
    EXPECT_TRUE(shown.message.Contains("Enter A2 Frequency")) << shown.message;
    EXPECT_EQ(shown.defaultText, "1");
    // The tolerance is relative and tight enough to catch snapping: step 317 alone would give
    // about 1479 Hz instead of the typed 1500.
    EXPECT_NEAR(a2->fSlider->GetValue(), e.hertz, e.hertz * 1e-12);
    EXPECT_EQ(a2->fSlider->slider->GetValue(), e.position);
    EXPECT_EQ(a2->fSlider->valueLabel->label, e.label);
    const auto sent = CallsNamed("Vantor_set_AX_frequency_in_hz");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args.substr(0, 6), "h1, 2,");
    EXPECT_NEAR(SimState()["analog"][1]["freq"].get<double>(), e.hertz, e.hertz * 1e-9);
}

// The position is 100 × log10(hertz), cut to a whole number: 1500 gives 317.6 and so 317, and
// 999.5 gives 299.98 and so 299, not 300. The same row shows that the label already uses kHz just
// below 1000 Hz.
INSTANTIATE_TEST_SUITE_P(Typed, FrequencyEntries,
                         ::testing::Values(FrequencyEntry{"1500", 1500, 317, "1.5 kHz"},
                                           FrequencyEntry{"30000", 25000, 439, "25 kHz"},
                                           FrequencyEntry{"0.01", 0.1, -100, "0.1 Hz"},
                                           FrequencyEntry{"999.5", 999.5, 299, "0.9995 kHz"},
                                           FrequencyEntry{"500", 500, 269, "500 Hz"}));

TEST_F(AnalogOutputs, DraggingTheFrequencyToTheFarRightStopsAt25kHz) {
    Click(a1->ooButton);
    vantor_sim::clearCallLog();
    wxSlider* slider = a1->fSlider->slider;
    // 440 lies one step past the slider's end. It would mean about 25119 Hz, which is limited to
    // 25000, while the thumb rests at 439. Dropping at 439 itself gives about 24547 Hz, so the
    // overshoot is needed to reach the limit. The single call expected below also shows that
    // passing 300 sends nothing.
    DragThumb(slider, {300, 440});
    EXPECT_EQ(slider->GetValue(), 439);
    EXPECT_EQ(a1->fSlider->valueLabel->label, "25 kHz");
    EXPECT_DOUBLE_EQ(a1->fSlider->GetValue(), 25000);
    EXPECT_EQ(CallsStartingWith("Vantor_set_AX_"),
              std::vector<std::string>{"Vantor_set_AX_frequency_in_hz(h1, 1, 25000)"});

    // A drag replaces a typed frequency by the slider's step.
    wxTEST_DIALOG(RightClick(a1->fSlider->valueLabel), wxExpectModal<wxTextEntryDialog>("1500"));
    DragThumb(slider, {300});
    EXPECT_DOUBLE_EQ(a1->fSlider->GetValue(), 1000);
    EXPECT_EQ(a1->fSlider->valueLabel->label, "1 kHz");
}

// The change event that follows each release must neither move the thumb
// nor change the value that the release has just sent.
TEST_F(AnalogOutputs, EveryDropLeavesTheThumbThereAndTheWindowAgreeingWithTheDevice) {
    Click(a1->ooButton);
    wxSlider* slider = a1->fSlider->slider;
    // Walks every thumb position, from 0.1 Hz at -100 upwards. The ASSERT checks end the walk at
    // the first bad position instead of reporting hundreds.
    for (int position = -100; position <= 439; ++position) {
        vantor_sim::clearCallLog();
        DragThumb(slider, {position});
        ASSERT_EQ(slider->GetValue(), position);
        const auto sent = CallsNamed("Vantor_set_AX_frequency_in_hz");
        ASSERT_EQ(sent.size(), 1u) << position;
        // The frequency is the last argument, so the text after the final ", " is parsed.
        const double hertz = std::atof(sent[0].args.c_str() + sent[0].args.rfind(", ") + 2);
        // The sent value is read back from text, hence the looser tolerance: six significant
        // digits can be off by up to 5 parts in a million. The next check compares the window's
        // own double and can be far stricter.
        ASSERT_NEAR(hertz, a1->fSlider->GetValue(), hertz * 1e-5) << position;
        ASSERT_NEAR(a1->fSlider->GetValue(), std::pow(10.0, position / 100.0), 1e-9 * hertz) << position;
        ASSERT_EQ(a1->fSlider->valueLabel->label, FrequencyText(a1->fSlider->GetValue())) << position;
    }
}

TEST_F(AnalogOutputs, ValueLabelsFollowTheirThumbs) {
    Click(a1->ooButton);
    AmpSlider* amp = a1->aSlider;
    // 2 and 19 are the ends of the amplitude range. Window y grows downwards, so the label at the
    // low end has the larger y.
    DragThumb(amp->slider, {2});
    const wxPoint bottom = amp->valueLabel->GetPosition();
    DragThumb(amp->slider, {19});
    const wxPoint top = amp->valueLabel->GetPosition();
    EXPECT_EQ(top.x, bottom.x);
    EXPECT_EQ(bottom.y - top.y, 47) << "the label moves 47 units over the range at 96 dpi";
    EXPECT_GE(top.x - amp->slider->GetPosition().x, 24) << "right of the slider";

    FreqSlider* freq = a1->fSlider;
    DragThumb(freq->slider, {-100});
    const wxPoint left = freq->valueLabel->GetPosition();
    DragThumb(freq->slider, {439});
    const wxPoint right = freq->valueLabel->GetPosition();
    EXPECT_EQ(left.y, right.y);
    EXPECT_EQ(left.x - freq->slider->GetPosition().x, 5);
    // From -100 to 439 is 539 steps out of 540. The offset is 5 + 69.87 = 74.87, cut to 74, which
    // is 69 more than the 5 at the left end.
    EXPECT_EQ(right.x - left.x, 69) << "5 + 70 × 539/540, truncated";
    EXPECT_GE(left.y - freq->slider->GetPosition().y, 23) << "under the slider";
}
