// Whatever is typed into the four right-click entries, the outcome is clear:
// a number is applied (clamped into range), anything else is asked again,
// and the instrument ends up holding what the value label shows.
#include <wx/utils.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "aoControl.h"
#include "appHarness.h"
#include "mainframe.h"
#include "outputTestSupport.h"
#include "poControl.h"

namespace {

/// The settings of A1 (volts, hertz) and P1 (duty %, hertz) after an entry.
struct Settings {
    double volts;
    double hertz;
    int duty;
    double pulseHertz;
};

const Settings kStart{1.0, 1.0, 50, 1.0};
const Settings kLowest{0.5, 0.1, 1, 1.0};

struct TypedCase {
    const char* name;
    wxString typed;
    bool askedAgain;    ///< "Come again?"; the test then cancels
    Settings settings;  ///< what the instrument holds afterwards
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

// The app never sets a locale (wxGTK keeps the C locale), so a decimal
// comma is not a number, and the offered default always has a full stop.
const TypedCase kCases[] = {
    {"Emptied", "", false, kStart},  // an emptied field is a cancel: nothing applied
    {"OnlySpaces", "   ", true, kStart},
    {"SpacesAround", "  2 ", false, {2.0, 2.0, 2, 2.0}},
    {"Letters", "abc", true, kStart},
    {"NotANumber", "nan", true, kStart},
    {"Infinity", "inf", true, kStart},
    {"MinusInfinity", "-inf", true, kStart},
    {"BeyondDouble", "1e999", true, kStart},
    {"MinusZero", "-0", false, kLowest},  // clamped to the lower limit
    {"Hexadecimal", "0x10", true, kStart},
    {"DecimalComma", "2,5", true, kStart},
    {"TenThousandNines", wxString('9', 10000), true, kStart},
    {"TenThousandCharactersOfThree", wxString('0', 9999) + "3", false, {3.0, 3.0, 3, 3.0}},
};

/// One of the four entries: where it is right-clicked and how its value
/// reaches the instrument.
struct Entry {
    const char* what;
    std::function<wxWindow*()> target;
    wxString prompt;
    wxString defaultText;
    std::function<wxString(const Settings&)> label;
    std::function<wxString()> shown;
    /// Whatever the entry must have sent; the instrument's value.
    std::function<double()> sent;
    std::function<double(const Settings&)> expected;
};

wxString Hertz(double hertz) {
    return wxString::Format("%g Hz", hertz);
}

class TypedEntries : public AppTest, public ::testing::WithParamInterface<TypedCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        PoPanel* pulses = frame->poPanel;
        ASSERT_TRUE(PumpUntil([&] { return !pulses->dutyNeedsUpdate && !pulses->freqNeedsUpdate; }));
        // The test decides when the pulse outputs' send timer ticks.
        HoldTimer(pulses->updateTimer);
    }

    std::vector<Entry> Entries() {
        AoControl* a1 = frame->aoPanel->aoControls[0];
        PoControl* p1 = frame->poPanel->poControls[0];
        wxTimer* timer = frame->poPanel->updateTimer;
        const auto tickAndRead = [timer](const char* call, const char* field) {
            vantor_sim::clearCallLog();
            Tick(timer);
            EXPECT_FALSE(CallsNamed(call).empty()) << "the value is sent again on the next tick";
            return SimState()["pulse"][0][field].get<double>();
        };
        return {
            {"A1 amplitude", [=] { return a1->aSlider->valueLabel; }, "Enter A1 Amplitude", "1",
             [](const Settings& s) { return wxString::Format("%.2f V", s.volts); },
             [=] { return a1->aSlider->valueLabel->label; },
             [] {
                 EXPECT_EQ(CallsNamed("Vantor_set_AX_amplitude").size(), 1u);
                 return SimState()["analog"][0]["amp"].get<double>();
             },
             [](const Settings& s) { return s.volts; }},
            {"A1 frequency", [=] { return a1->fSlider->slider; }, "Enter A1 Frequency", "1",
             [](const Settings& s) { return Hertz(s.hertz); }, [=] { return a1->fSlider->valueLabel->label; },
             [] {
                 EXPECT_EQ(CallsNamed("Vantor_set_AX_frequency_in_hz").size(), 1u);
                 return SimState()["analog"][0]["freq"].get<double>();
             },
             [](const Settings& s) { return s.hertz; }},
            {"P1 duty", [=] { return p1->dSlider->valueLabel; }, "P1 Duty", " 50",
             [](const Settings& s) { return wxString::Format("%d%%", s.duty); },
             [=] { return p1->dSlider->valueLabel->label; },
             [=] { return tickAndRead("Vantor_set_P1_P2_duty_percentages", "duty"); },
             [](const Settings& s) { return double(s.duty); }},
            {"P1 frequency", [=] { return p1->pfSlider->slider; }, "Enter P1 Frequency", "1",
             [](const Settings& s) { return Hertz(s.pulseHertz); },
             [=] { return p1->pfSlider->valueLabel->label; },
             [=] { return tickAndRead("Vantor_set_P1_P2_frequencies_in_hz", "freq"); },
             [](const Settings& s) { return s.pulseHertz; }},
        };
    }
};

}  // namespace

TEST_P(TypedEntries, AreAppliedClampedOrAskedAgainAndTheInstrumentAgrees) {
    const TypedCase& c = GetParam();
    for (const Entry& entry : Entries()) {
        SCOPED_TRACE(entry.what);
        vantor_sim::clearCallLog();
        EntryShown first;
        EntryShown again;
        // The second answer is there in every case, so that a dialog shown
        // against expectation is answered and reported, not left waiting.
        wxTEST_DIALOG(RightClick(entry.target()), wxExpectModal<wxTextEntryDialog>(c.typed, wxID_OK, &first),
                      wxExpectModal<wxTextEntryDialog>("", wxID_CANCEL, &again).Optional());
        ASSERT_EQ(again.invoked, c.askedAgain) << "asked again: " << again.message.Left(200);
        if (c.askedAgain) {
            EXPECT_EQ(again.caption, "Come again?");
            EXPECT_LE(again.size.x, wxGetDisplaySize().x)
                << "a long text cannot push the buttons off the screen";
            EXPECT_TRUE(again.message.Contains("not sure what number you meant by \"" + c.typed + "\""))
                << again.message.Left(200);
            EXPECT_TRUE(again.message.Contains(entry.prompt)) << again.message.Left(200);
            EXPECT_EQ(again.defaultText, entry.defaultText) << "the current value is offered again";
        }
        EXPECT_EQ(first.caption, "");
        EXPECT_TRUE(first.message.Contains(entry.prompt)) << first.message;
        EXPECT_EQ(first.defaultText, entry.defaultText);

        EXPECT_EQ(entry.shown(), entry.label(c.settings));
        const double expected = entry.expected(c.settings);
        EXPECT_NEAR(entry.sent(), expected, expected * 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, TypedEntries, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });
