// The value slider groups: where the value label sits and how a disabled
// group looks, on groups built on the common base; and, through the real
// window and the simulated instrument, every way a user moves a slider: once
// a movement ends the instrument holds what the label shows, and the right
// click's typed entry moves nothing.
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "aoControl.h"
#include "appHarness.h"
#include "colours.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "screenScale.h"
#include "sliderEvents.h"
#include "valueSlider.h"
#include "xInput.h"

namespace {

using ::testing::PrintToString;

/// A label of the same shape as the output groups' ones.
class ProbeLabel : public ValueLabel {
public:
    ProbeLabel(wxWindow* drawWindow, wxSlider* slider)
        : ValueLabel(drawWindow, slider, "0 V", wxSize(35, 20)) {}
    using ValueLabel::Render;
};

/// A slider group built on the common base with the amplitude group's shape
/// (vertical, minimum at the bottom) or the frequency group's (horizontal).
class ProbeGroup : public ValueSliderGroup<ProbeLabel, wxWindow> {
public:
    ProbeGroup(wxWindow* drawWindow, bool vertical) : ValueSliderGroup(drawWindow), vertical(vertical) {
        MakeCaption(drawWindow, vertical ? "Amplitude" : "Frequency");
        if (vertical) {
            MakeSlider(drawWindow, 0, 2, 19, 70, wxSL_VERTICAL | wxSL_INVERSE);
        } else {
            MakeSlider(drawWindow, 0, -100, 440, 120, wxSL_HORIZONTAL);
        }
        Add(slider);
        AddStretchSpacer(1);
        Add(topLabel, 0, wxEXPAND);
        SetValueLabel(new ProbeLabel(drawWindow, slider));
    }
    void UpdateLabel() {
        if (vertical) {
            PlaceLabel(valueLabel, 24, 4 + 47 * (1 - Fraction()), 20);
        } else {
            PlaceLabel(valueLabel, 5 + 70 * Fraction(), 23, 20);
        }
    }
    bool vertical;
};

using SliderGroups = AppTest;

TEST_F(SliderGroups, ValueLabelsSitBesideTheThumbAtTheDesignedOffsets) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    wxWindow* host = frame->graphPanelContainer;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* vertical = new ProbeGroup(host, true);
    auto* horizontal = new ProbeGroup(host, false);
    sizer->Add(vertical);
    sizer->Add(horizontal);
    sizer->SetDimension(wxPoint(30, 40), sizer->GetMinSize());

    const auto expectAt = [](ProbeGroup* group, double dx, double dy, const char* where) {
        const wxPoint slider = group->slider->GetPosition();
        const wxSize size = group->slider->GetSize();
        // The toolkit's thickness beyond the designed 20 moves the label clear of the slider.
        const double extra = group->vertical ? std::max(0.0, size.x - 20.0) : std::max(0.0, size.y - 20.0);
        const wxPoint expected(static_cast<int>(slider.x + dx + (group->vertical ? extra : 0)),
                               static_cast<int>(slider.y + dy + (group->vertical ? 0 : extra)));
        EXPECT_EQ(group->valueLabel->GetPosition(), expected) << where;
    };

    EXPECT_GT(vertical->slider->GetSize().y, 0);
    EXPECT_EQ(vertical->slider->GetSize().y, ScaledY(70)) << "the slider keeps its length";
    EXPECT_EQ(horizontal->slider->GetSize().x, ScaledX(120));
    EXPECT_EQ(vertical->valueLabel->GetSize(), wxSize(ScaledX(35), ScaledY(20)));

    vertical->slider->SetValue(2);
    vertical->UpdateLabel();
    expectAt(vertical, 24, 51, "vertical at its minimum: 4 + 47 below the top");
    vertical->slider->SetValue(19);
    vertical->UpdateLabel();
    expectAt(vertical, 24, 4, "vertical at its maximum");
    horizontal->slider->SetValue(170);
    horizontal->UpdateLabel();
    expectAt(horizontal, 5 + 70 * 0.5, 23, "horizontal half way");

    // The label is painted below the slider, never over its thumb.
    const wxRect sliderRect = horizontal->slider->GetRect();
    EXPECT_GE(horizontal->valueLabel->GetPosition().y, sliderRect.GetBottom() - 1);
    EXPECT_GE(vertical->valueLabel->GetPosition().x, vertical->slider->GetRect().GetRight() - 1);

    delete sizer;
    // The group's windows belong to the host and go with the window.
}

TEST_F(SliderGroups, DisabledGroupsAreGreyAndEnabledOnesBlack) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    wxWindow* host = frame->graphPanelContainer;
    auto* group = new ProbeGroup(host, true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group);

    EXPECT_EQ(CaptionColour(false), wxColour(153, 153, 153));
    group->Disable();
    EXPECT_FALSE(group->slider->IsEnabled());
    EXPECT_EQ(group->topLabel->GetForegroundColour(), wxColour(153, 153, 153));
    EXPECT_TRUE(group->valueLabel->IsEnabled()) << "the label still takes right clicks";
    group->Enable();
    EXPECT_TRUE(group->slider->IsEnabled());
    EXPECT_EQ(group->topLabel->GetForegroundColour(), wxColour(0, 0, 0));

    // The label paints its text in the colour of its slider's state.
    const auto paintedInk = [&] {
        wxBitmap bitmap(group->valueLabel->GetSize());
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        group->valueLabel->label = "8888";
        group->valueLabel->Render(dc);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        int darkest = 255;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x)
                darkest = std::min(darkest, int(image.GetRed(x, y)));
        }
        return darkest;
    };
    EXPECT_EQ(paintedInk(), 0) << "enabled: black text";
    group->Disable();
    EXPECT_GE(paintedInk(), 140) << "disabled: grey text";
    delete sizer;
}

enum class Movement { Drag, TrackClick, TrackEnd, Wheel, AssistiveTechnology };

const char* const kMovementNames[] = {"Drag", "TrackClick", "TrackEnd", "Wheel", "AssistiveTechnology"};

/// What the window shows once a movement has ended, and what the instrument
/// must then hold.
struct Outcome {
    const char* label;  ///< UTF-8
    double held;
};

/// One slider group, the movements tried on it from the window's start-up
/// values, and their outcomes in the order of Movement.
struct SliderGroup {
    const char* name;
    wxSlider* (*slider)(MainFrame*);
    ValueLabel* (*label)(MainFrame*);
    /// The setting as the instrument holds it.
    double (*held)(const nlohmann::json& state);
    /// The device call that commits the setting; null where the commit is the
    /// acquisition's interrupt (the device call follows every step there).
    const char* commitCall;
    std::vector<int> dragPath;
    int trackClick;
    int trackEnd;  ///< 0 or the upper bound, which wx takes for a page step
    int wheelDirection;
    int assistedValue;
    Outcome outcomes[5];
};

AoControl* A1(MainFrame* frame) {
    return frame->aoPanel->aoControls[0];
}
PoControl* P1(MainFrame* frame) {
    return frame->poPanel->poControls[0];
}

const SliderGroup kGroups[] = {
    {"A1Amplitude",
     [](MainFrame* f) { return A1(f)->aSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return A1(f)->aSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["analog"][0]["amp"].get<double>(); },
     "Vantor_set_AX_amplitude",
     {5, 9, 12},
     14,
     19,
     1,
     10,
     {{"3.00 V", 3.0}, {"3.50 V", 3.5}, {"4.75 V", 4.75}, {"1.50 V", 1.5}, {"2.50 V", 2.5}}},
    {"A1Frequency",
     [](MainFrame* f) { return A1(f)->fSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return A1(f)->fSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["analog"][0]["freq"].get<double>(); },
     "Vantor_set_AX_frequency_in_hz",
     {10, 150, 300},
     200,
     440,
     1,
     162,
     {{"1 kHz", 1000},
      {"100 Hz", 100},
      {"25 kHz", 25000},
      {"3.467 Hz", 3.467368504525316},
      {"41.69 Hz", 41.68693834703354}}},
    {"P1Frequency",
     [](MainFrame* f) { return P1(f)->pfSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return P1(f)->pfSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["pulse"][0]["freq"].get<double>(); },
     "Vantor_set_P1_P2_frequencies_in_hz",
     {10, 150, 300},
     200,
     440,
     1,
     162,
     {{"1 kHz", 1000},
      {"100 Hz", 100},
      {"25 kHz", 25000},
      {"2.754 Hz", 2.754228703338166},
      {"41.69 Hz", 41.68693834703354}}},
    {"P1Duty",
     [](MainFrame* f) { return P1(f)->dSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return P1(f)->dSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["pulse"][0]["duty"].get<double>(); },
     "Vantor_set_P1_P2_duty_percentages",
     {52, 60, 70},
     30,
     99,
     1,
     80,
     {{"70%", 70}, {"30%", 30}, {"99%", 99}, {"60%", 60}, {"80%", 80}}},
    {"Ch1Sensitivity",
     [](MainFrame* f) { return f->icPanels[0]->zSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return f->icPanels[0]->zSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["channels"][0]["gain"].get<double>(); },
     nullptr,
     {50, 40, 30},
     12,
     0,
     -1,
     20,
     {{"500 mV", 2}, {"100 mV", 10}, {"50 mV", 20}, {"1.0 V", 1}, {"200 mV", 5}}},
    {"TimeBase",
     [](MainFrame* f) { return f->hcPanel->tSlider->slider; },
     [](MainFrame* f) -> ValueLabel* { return f->hcPanel->tSlider->valueLabel; },
     [](const nlohmann::json& s) { return s["trigger"]["delay_us"].get<double>(); },
     nullptr,
     {10, 25, 44},
     152,
     160,
     1,
     70,
     {{"100 ms/div", 100000},
      {"20 \xce\xbcs/div", 20},
      {"10 \xce\xbcs/div", 10},
      {"500 ms/div", 500000},
      {"10 ms/div", 10000}}},
};

void Move(const SliderGroup& group, Movement movement, wxSlider* slider) {
    switch (movement) {
        case Movement::Drag:
            DragThumb(slider, group.dragPath);
            break;
        case Movement::TrackClick:
            ClickTrack(slider, group.trackClick);
            break;
        case Movement::TrackEnd:
            ClickTrack(slider, group.trackEnd);
            break;
        case Movement::Wheel:
            WheelStep(slider, group.wheelDirection);
            break;
        case Movement::AssistiveTechnology:
            SetByAssistiveTechnology(slider, group.assistedValue);
            break;
    }
}

/// The window with A1 and P1 on, the start-up settings sent and the pulse
/// outputs' sending timer running as in the program.
class SliderTest : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(Click(A1(frame)->ooButton));
        ASSERT_TRUE(Click(P1(frame)->ooButton));
        ASSERT_TRUE(WaitPulsesSent());
        vantor_sim::clearCallLog();
    }
};

void PrintTo(const SliderGroup* group, std::ostream* os) {
    *os << group->name;
}

void PrintTo(Movement movement, std::ostream* os) {
    *os << kMovementNames[static_cast<int>(movement)];
}

class SliderMovements : public SliderTest,
                        public ::testing::WithParamInterface<std::tuple<const SliderGroup*, Movement>> {};

TEST_P(SliderMovements, InstrumentHoldsWhatTheLabelShowsAfterOneCommit) {
    const SliderGroup& group = *std::get<0>(GetParam());
    const Movement movement = std::get<1>(GetParam());
    const Outcome& want = group.outcomes[static_cast<int>(movement)];
    const unsigned interruptions = frame->dManager->interruptions;

    Move(group, movement, group.slider(frame));
    ASSERT_TRUE(WaitPulsesSent());

    EXPECT_EQ(group.label(frame)->label, wxString::FromUTF8(want.label));
    const double held = group.held(SimState());
    EXPECT_NEAR(held, want.held, want.held * 1e-9) << PrintToString(CallsStartingWith("Vantor_set_"));
    if (group.commitCall) {
        EXPECT_EQ(CallsNamed(group.commitCall).size(), 1u) << PrintToString(CallsStartingWith("Vantor_set_"));
    } else {
        EXPECT_EQ(frame->dManager->interruptions, interruptions + 1) << "the sweep restarts once";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGroupAndMovement, SliderMovements,
                         ::testing::Combine(::testing::Values(&kGroups[0], &kGroups[1], &kGroups[2],
                                                              &kGroups[3], &kGroups[4], &kGroups[5]),
                                            ::testing::Values(Movement::Drag, Movement::TrackClick,
                                                              Movement::TrackEnd, Movement::Wheel,
                                                              Movement::AssistiveTechnology)),
                         [](const ::testing::TestParamInfo<SliderMovements::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name) + "_" +
                                    kMovementNames[static_cast<int>(std::get<1>(info.param))];
                         });

/// Lets each dialog run its own modal loop, as it does for the program's user
/// (with the toolkit's grab), and cancels it after the time a user takes to
/// read it: GTK's own timers run meanwhile.
class CancelEachDialog : public wxModalDialogHook {
public:
    CancelEachDialog() {
        cancel_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dialog_->EndModal(wxID_CANCEL); });
        Register();
    }
    ~CancelEachDialog() override { Unregister(); }

    int opened = 0;
    int closed = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++opened;
        dialog_ = dialog;
        cancel_.StartOnce(kReadingMs);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { ++closed; }

private:
    static constexpr int kReadingMs = 300;
    wxTimer cancel_;
    wxDialog* dialog_ = nullptr;
};

struct RightClickCase {
    const SliderGroup* group;
    /// The commit call's arguments for the unchanged setting.
    const char* unchangedArgs;
};

void PrintTo(const RightClickCase& c, std::ostream* os) {
    *os << c.group->name;
}

class RightClicks : public SliderTest, public ::testing::WithParamInterface<RightClickCase> {
protected:
    /// A point on the slider at `fraction` of its length from the minimum's end.
    static wxPoint Along(wxSlider* slider, double fraction) {
        const wxRect rect = slider->GetScreenRect();
        const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
        if (slider->HasFlag(wxSL_VERTICAL)) {
            const int fromMinimum = static_cast<int>(fraction * (rect.height - 1));
            // wxSL_INVERSE puts the minimum at the bottom.
            return wxPoint(centre.x, slider->HasFlag(wxSL_INVERSE) ? rect.GetBottom() - fromMinimum
                                                                   : rect.y + fromMinimum);
        }
        return wxPoint(rect.x + static_cast<int>(fraction * (rect.width - 1)), centre.y);
    }

    /// The thumb's fraction of the range.
    static double ThumbAt(wxSlider* slider) {
        return double(slider->GetValue() - slider->GetMin()) / (slider->GetMax() - slider->GetMin());
    }

    /// Right-clicks at `at` with real X events; true once the entry has
    /// opened and been cancelled and what it sends after cancelling is sent.
    bool RightClickAt(const wxPoint& at, int entriesBefore) {
        x.MoveTo(at);
        x.Click(3);
        return PumpUntil([&] { return entries.closed == entriesBefore + 1; }) && WaitPulsesSent();
    }

    /// Moves the pointer across the slider with no button held and waits
    /// until the slider has seen the last motion.
    bool SweepPointerOver(wxSlider* slider) {
        MotionWatch watch(slider);
        wxPoint at;
        for (double fraction = 0.1; fraction < 0.95; fraction += 0.1) {
            at = Along(slider, fraction);
            x.MoveTo(at);
        }
        return PumpUntil([&] { return watch.last == at; }) && WaitPulsesSent();
    }

    XInput x;
    CancelEachDialog entries;
};

// wx raises the right click's release while GTK's own gesture for the press
// is still under way; the entry's modal dialog then kept that gesture alive,
// so that the thumb stepped and followed the pointer after the dialog closed
// and the next right click opened nothing.
TEST_P(RightClicks, OpenTheEntryEveryTimeAndMoveNothing) {
    const RightClickCase& c = GetParam();
    ASSERT_TRUE(x.IsOpen()) << "no X display with XTest";
    wxSlider* slider = c.group->slider(frame);
    const int position = slider->GetValue();
    const wxString label = c.group->label(frame)->label;
    const double held = c.group->held(SimState());
    const double thumb = ThumbAt(slider);
    const wxPoint onTrack = Along(slider, thumb < 0.5 ? 0.7 : 0.25);
    const wxPoint onThumb = Along(slider, thumb);

    for (const wxPoint& at : {onTrack, onThumb, onTrack}) {
        const int opened = entries.opened;
        ASSERT_TRUE(RightClickAt(at, opened)) << "no entry opened at " << at.x << "," << at.y;
        EXPECT_EQ(slider->GetValue(), position) << "the right click moved the thumb";
        const int afterClick = slider->GetValue();
        ASSERT_TRUE(SweepPointerOver(slider));
        EXPECT_EQ(slider->GetValue(), afterClick) << "the thumb followed the pointer";
    }
    EXPECT_EQ(c.group->label(frame)->label, label);
    EXPECT_DOUBLE_EQ(c.group->held(SimState()), held);
    const std::vector<vantor_sim::Call> sent = CallsNamed(c.group->commitCall);
    EXPECT_FALSE(sent.empty()) << "a cancelled entry sends the setting again";
    for (const vantor_sim::Call& call : sent)
        EXPECT_EQ(call.args, c.unchangedArgs) << "sent: " << call.text();
}

INSTANTIATE_TEST_SUITE_P(
    OutputGroups, RightClicks,
    ::testing::Values(RightClickCase{&kGroups[0], "h1, 1, 1"}, RightClickCase{&kGroups[1], "h1, 1, 1"},
                      RightClickCase{&kGroups[2], "h1, 1, 1"}, RightClickCase{&kGroups[3], "h1, 50, 50"}),
    [](const ::testing::TestParamInfo<RightClickCase>& info) { return std::string(info.param.group->name); });

}  // namespace
