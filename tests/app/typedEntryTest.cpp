// Typing a value after a right click: what counts as a number, the entry
// dialog that asks until it gets one, and each of the four entries of the
// output groups through the real window, where the instrument ends up
// holding what the value label shows.
#include <wx/utils.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "aoControl.h"
#include "appHarness.h"
#include "dialogs.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "valueSlider.h"

// The app never sets a locale (wxGTK keeps the C locale), so a decimal
// comma is not a number, and the offered default always has a full stop.
TEST(TypedNumber, OnlyWholeFiniteNumbersCount) {
    struct Case {
        wxString text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"2.5", true, 2.5},
        {"-0", true, 0.0},
        {"1e3", true, 1000.0},
        {" 7", true, 7.0},
        {"7 ", true, 7.0},
        {"\t7 ", true, 7.0},
        {"  2 ", true, 2.0},
        {wxString('9', 300), true, 1e300},  // long but finite
        {wxString('0', 9999) + "3", true, 3.0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"2.5V", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"1e999", false, 0},
        {"0x10", false, 0},
        {"2,5", false, 0},
        {"NaN", false, 0},
        {"infinity", false, 0},
        {wxString('9', 10000), false, 0},
        {wxString('9', 10000) + "x", false, 0},
    };
    for (const Case& c : cases) {
        const wxString shown = c.text.Left(20) + (c.text.length() > 20 ? "..." : "");
        double value = -123.0;
        EXPECT_EQ(ParseTypedNumber(c.text, &value), c.number) << '"' << shown << '"';
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << shown;
        } else {
            EXPECT_EQ(value, -123.0) << "left alone for \"" << shown << '"';
        }
    }
}

using EntryDialog = AppTest;

TEST_F(EntryDialog, AsksAgainUntilANumberAndCancelAppliesNothing) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    EntryShown shown[4];
    double number = -1.0;
    bool given = false;
    wxTEST_DIALOG(given = AskForNumber("Enter A1 Amplitude", "1", &number),
                  wxExpectModal<wxTextEntryDialog>("abc", wxID_OK, &shown[0]),
                  wxExpectModal<wxTextEntryDialog>("nan", wxID_OK, &shown[1]),
                  wxExpectModal<wxTextEntryDialog>("1e999", wxID_OK, &shown[2]),
                  wxExpectModal<wxTextEntryDialog>("2.6", wxID_OK, &shown[3]));
    EXPECT_TRUE(given);
    EXPECT_DOUBLE_EQ(number, 2.6);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].defaultText, "1");
    EXPECT_TRUE(shown[0].message.Contains("Enter A1 Amplitude"));
    EXPECT_EQ(shown[1].caption, "Come again?");
    EXPECT_TRUE(shown[1].message.Contains("not sure what number you meant by \"abc\"")) << shown[1].message;
    EXPECT_TRUE(shown[2].message.Contains("\"nan\""));
    EXPECT_TRUE(shown[3].message.Contains("\"1e999\""));
    EXPECT_EQ(shown[3].defaultText, "1") << "the current value is offered again";

    number = -1.0;
    wxTEST_DIALOG(given = AskForNumber("Enter P2 Frequency", "50", &number),
                  wxExpectModal<wxTextEntryDialog>("inf"), wxExpectModal<wxTextEntryDialog>("", wxID_CANCEL));
    EXPECT_FALSE(given);
    EXPECT_EQ(number, -1.0) << "cancel applies nothing";

    wxTEST_DIALOG(given = AskForNumber("Enter P2 Frequency", "50", &number),
                  wxExpectModal<wxTextEntryDialog>(""));
    EXPECT_FALSE(given) << "an emptied field is a cancel";
}

namespace {

/// One of the four entries: where it is right-clicked, what it shows and
/// what reaches the instrument.
struct Entry {
    std::function<wxWindow*()> target;
    wxString prompt;
    wxString defaultText;
    wxString startLabel;
    std::function<wxString()> shown;
    /// Whatever the entry must have sent; the instrument's value.
    std::function<double()> sent;
    double start;
};

const char* const kEntryNames[] = {"A1Amplitude", "A1Frequency", "P1Duty", "P1Frequency"};

/// A1 and P1 on, so that their sliders take the right click as their labels do.
class TypedEntries : public AppTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(Click(frame->aoPanel->aoControls[0]->ooButton));
        ASSERT_TRUE(Click(frame->poPanel->poControls[0]->ooButton));
        PoPanel* pulses = frame->poPanel;
        ASSERT_TRUE(WaitPulsesSent());
        // The test decides when the pulse outputs' send timer ticks.
        HoldTimer(pulses->updateTimer);
    }

    Entry Chosen() {
        AoControl* a1 = frame->aoPanel->aoControls[0];
        PoControl* p1 = frame->poPanel->poControls[0];
        wxTimer* timer = frame->poPanel->updateTimer;
        const auto tickAndRead = [timer](const char* call, const char* field) {
            vantor_sim::clearCallLog();
            Tick(timer);
            EXPECT_FALSE(CallsNamed(call).empty()) << "the value is sent again on the next tick";
            return SimState()["pulse"][0][field].get<double>();
        };
        const Entry entries[] = {
            {[=] { return a1->aSlider->valueLabel; }, "Enter A1 Amplitude", "1", "1.00 V",
             [=] { return a1->aSlider->valueLabel->label; },
             [] {
                 EXPECT_EQ(CallsNamed("Vantor_set_AX_amplitude").size(), 1u);
                 return SimState()["analog"][0]["amp"].get<double>();
             },
             1.0},
            {[=] { return a1->fSlider->slider; }, "Enter A1 Frequency", "1", "1 Hz",
             [=] { return a1->fSlider->valueLabel->label; },
             [] {
                 EXPECT_EQ(CallsNamed("Vantor_set_AX_frequency_in_hz").size(), 1u);
                 return SimState()["analog"][0]["freq"].get<double>();
             },
             1.0},
            {[=] { return p1->dSlider->valueLabel; }, "P1 Duty", " 50", "50%",
             [=] { return p1->dSlider->valueLabel->label; },
             [=] { return tickAndRead("Vantor_set_P1_P2_duty_percentages", "duty"); }, 50.0},
            {[=] { return p1->pfSlider->slider; }, "Enter P1 Frequency", "1", "1 Hz",
             [=] { return p1->pfSlider->valueLabel->label; },
             [=] { return tickAndRead("Vantor_set_P1_P2_frequencies_in_hz", "freq"); }, 1.0},
        };
        return entries[GetParam()];
    }
};

}  // namespace

// The parser's table above says which texts are numbers; here one that is
// not, and too long for a line, goes through each entry: asked again, then
// the field emptied, which applies nothing, and the instrument agrees.
TEST_P(TypedEntries, TextThatIsNoNumberIsAskedForAgainAndAnEmptiedFieldAppliesNothing) {
    const Entry entry = Chosen();
    const wxString typed('9', 10000);
    vantor_sim::clearCallLog();
    EntryShown first;
    EntryShown again;
    bool clicked = false;
    wxTEST_DIALOG(clicked = RightClick(entry.target()),
                  wxExpectModal<wxTextEntryDialog>(typed, wxID_OK, &first),
                  wxExpectModal<wxTextEntryDialog>("", wxID_OK, &again));
    ASSERT_TRUE(clicked) << "the entry's window is disabled";
    EXPECT_EQ(first.caption, "");
    EXPECT_TRUE(first.message.Contains(entry.prompt)) << first.message;
    EXPECT_EQ(first.defaultText, entry.defaultText);

    ASSERT_TRUE(again.invoked) << "not asked again";
    EXPECT_EQ(again.caption, "Come again?");
    EXPECT_LE(again.size.x, wxGetDisplaySize().x) << "a long text cannot push the buttons off the screen";
    EXPECT_TRUE(again.message.Contains("not sure what number you meant by \"" + typed + "\""))
        << again.message.Left(200);
    EXPECT_TRUE(again.message.Contains(entry.prompt)) << again.message.Left(200);
    EXPECT_EQ(again.defaultText, entry.defaultText) << "the current value is offered again";

    EXPECT_EQ(entry.shown(), entry.startLabel);
    EXPECT_NEAR(entry.sent(), entry.start, entry.start * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EachEntry, TypedEntries, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return kEntryNames[info.param]; });
