// The on/off button, the value slider groups' common machinery and typed
// entry, and the run control, pressed the way a user presses them.
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>

#include <cmath>
#include <limits>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "inputControl.h"
#include "look.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "outputTestSupport.h"
#include "runControl.h"
#include "screenScale.h"
#include "valueSlider.h"

namespace {

/// Clicks a toggle button as GTK does: the state flips, then the event goes out
/// (a disabled button takes no click at all).
bool ClickToggle(wxToggleButton* button) {
    if (!button->IsEnabled())
        return false;
    // SetValue sends no event, so the flip is silent and handlers see the new state when the event
    // built below reaches them.
    button->SetValue(!button->GetValue());
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
    click.SetEventObject(button);
    click.SetInt(button->GetValue());
    // Handlers run before this returns, so callers can check the effects at once.
    button->ProcessWindowEvent(click);
    return true;
}

// Pressing a radio button from code releases the others of its group but sends no event, so the
// click is sent by hand. A disabled button fails the test, as no user could press it.
void ClickRadio(wxRadioButton* button) {
    ASSERT_TRUE(button->IsEnabled());
    button->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
    click.SetEventObject(button);
    click.SetInt(1);
    button->ProcessWindowEvent(click);
}

/// A label of the same shape as the output groups' ones.
class ProbeLabel : public ValueLabel {
public:
    // The label starts as "0 V" in a box designed as 35 by 20. The using declaration makes Render
    // public here, so that a test can paint the label into a bitmap.
    ProbeLabel(wxWindow* drawWindow, wxSlider* slider)
        : ValueLabel(drawWindow, slider, "0 V", wxSize(35, 20)) {}
    using ValueLabel::Render;
};

/// A slider group built on the common base with the amplitude group's shape
/// (vertical, minimum at the bottom) or the frequency group's (horizontal).
class ProbeGroup : public ValueSliderGroup<ProbeLabel, wxWindow> {
public:
    // The label is made last because it takes the slider, which has to exist by then. The group is
    // itself a sizer: it lays out slider and caption, while UpdateLabel places the value label by
    // hand.
    ProbeGroup(wxWindow* drawWindow, bool vertical) : ValueSliderGroup(drawWindow), vertical(vertical) {
        MakeCaption(drawWindow, vertical ? "Amplitude" : "Frequency");
        if (vertical) {
            // Runs from 2 to 19 over a designed length of 70. The inverse style puts the minimum
            // at the bottom.
            MakeSlider(drawWindow, 0, 2, 19, 70, wxSL_VERTICAL | wxSL_INVERSE);
        } else {
            // Runs from -100 to 440, so half way is 170, the value the placement test uses.
            MakeSlider(drawWindow, 0, -100, 440, 120, wxSL_HORIZONTAL);
        }
        Add(slider);
        AddStretchSpacer(1);
        Add(topLabel, 0, wxEXPAND);
        SetValueLabel(new ProbeLabel(drawWindow, slider));
    }
    // Moves the label along with the thumb. Fraction is 0 at the minimum and 1 at the maximum, so
    // the vertical label goes from 4 + 47 = 51 below the slider's top up to 4, and the horizontal
    // one is at 5 + 35 = 40 half way. Nothing calls this by itself here: tests call it after each
    // change of value.
    void UpdateLabel() {
        if (vertical) {
            PlaceLabel(valueLabel, 24, 4 + 47 * (1 - Fraction()), 20);
        } else {
            PlaceLabel(valueLabel, 5 + 70 * Fraction(), 23, 20);
        }
    }
    // Also read by the placement test, which uses it to tell the direction in which a thicker
    // slider pushes the label.
    bool vertical;
};

}  // namespace

using SharedControls = AppTest;

TEST_F(SharedControls, OnOffButtonCaptionFollowsItsStateAndOnlyClicksSendEvents) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    auto* button = new OnOffButton(frame->graphPanelContainer, "Trigger");
    int events = 0;
    // The handler holds a reference to a local counter, so the button must not outlive the test;
    // it is destroyed at the end.
    button->Bind(wxEVT_TOGGLEBUTTON, [&](wxCommandEvent&) { ++events; });

    EXPECT_EQ(button->GetLabel(), "Trigger Off");
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(button->GetName(), "check");
    EXPECT_GE(button->GetMinSize().x, ScaledX(100));

    // A caption that contradicts the released button is set on purpose, to show that Toggle
    // derives the text from the state and does not just swap it.
    button->SetLabel("Trigger On");
    button->Toggle();
    EXPECT_EQ(button->GetLabel(), "Trigger Off") << "Toggle follows the released state";
    EXPECT_FALSE(button->GetValue()) << "Toggle never presses the button";

    button->SetOn();
    // The second call must change nothing: SetOn sets a state and does not flip it.
    button->SetOn();
    EXPECT_EQ(button->GetLabel(), "Trigger On");
    EXPECT_TRUE(button->GetValue());
    button->SetOff();
    EXPECT_EQ(button->GetLabel(), "Trigger Off");
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(events, 0) << "SetOn and SetOff send no event";

    ASSERT_TRUE(ClickToggle(button));
    EXPECT_EQ(events, 1);
    // The click has pressed the button, so the same Toggle that gave "Off" above now gives "On".
    button->Toggle();
    EXPECT_EQ(button->GetLabel(), "Trigger On");

    button->Disable();
    EXPECT_FALSE(ClickToggle(button));
    EXPECT_EQ(events, 1) << "a disabled button sends nothing";
    button->Destroy();
}

TEST_F(SharedControls, ValueLabelsSitBesideTheThumbAtTheDesignedOffsets) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    wxWindow* host = frame->graphPanelContainer;
    // This sizer is not handed to the host, so the window's own layout stays as it is and the test
    // has to delete it.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* vertical = new ProbeGroup(host, true);
    auto* horizontal = new ProbeGroup(host, false);
    sizer->Add(vertical);
    sizer->Add(horizontal);
    // Lays the groups out at once. The sliders get their real positions here, which the labels are
    // then placed against.
    sizer->SetDimension(wxPoint(30, 40), sizer->GetMinSize());

    // Works out the expected place from the slider's actual position and size. A vertical slider
    // 26 wide, 6 more than designed, pushes its label 6 to the right; a horizontal one 26 high
    // pushes it 6 down.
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

    // Setting the value from code sends no event, so the label has to be updated by hand.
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
    // GetBottom is the last pixel row inside the rectangle, and one more pixel is allowed for
    // rounding: for a slider at y 10 and 20 high it is 29, so the label may start at 28 or lower.
    EXPECT_GE(horizontal->valueLabel->GetPosition().y, sliderRect.GetBottom() - 1);
    EXPECT_GE(vertical->valueLabel->GetPosition().x, vertical->slider->GetRect().GetRight() - 1);

    // Deletes both groups too, since a sizer owns the sizers added to it. They must not be used
    // after this.
    delete sizer;
    // The group's windows belong to the host and go with the window.
}

TEST_F(SharedControls, DisabledGroupsAreGreyAndEnabledOnesBlack) {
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
        // Paints the label into a bitmap of its own size and returns the darkest red value found,
        // from 0 for black to 255 for no ink at all. Red is enough, as both text colours are
        // neutral.
        wxBitmap bitmap(group->valueLabel->GetSize());
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Digits with many strokes leave plenty of pixels at the full text colour and not only
        // blended edges.
        group->valueLabel->label = "8888";
        group->valueLabel->Render(dc);
        // The bitmap has to be released from the device context before it is converted to an
        // image.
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
    // The grey is 153, so the bound of 140 leaves a little room for how the text is drawn, yet
    // stays far from black.
    EXPECT_GE(paintedInk(), 140) << "disabled: grey text";
    delete sizer;
}

TEST(TypedNumber, OnlyWholeFiniteNumbersCount) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Spaces and tabs around a number are accepted. Refused are trailing units, a decimal comma,
    // hexadecimal, the words for infinity and not-a-number, and 1e999, which is too large for a
    // double.
    const Case cases[] = {
        {"2.5", true, 2.5}, {"-0", true, 0.0},      {"1e3", true, 1000.0}, {" 7", true, 7.0},
        {"7 ", true, 7.0},  {"\t7 ", true, 7.0},    {"   ", false, 0},     {"abc", false, 0},
        {"", false, 0},     {"2.5V", false, 0},     {"nan", false, 0},     {"inf", false, 0},
        {"-inf", false, 0}, {"1e999", false, 0},    {"0x10", false, 0},    {"2,5", false, 0},
        {"NaN", false, 0},  {"infinity", false, 0},
    };
    for (const Case& c : cases) {
        // A marker that no case uses, so a refused text that still wrote to the value is noticed.
        double value = -123.0;
        EXPECT_EQ(ParseTypedNumber(c.text, &value), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, -123.0) << "left alone for \"" << c.text << '"';
        }
    }
    double value = 0;
    // Ten thousand digits spoiled by a final letter must be refused. Three hundred nines come to
    // just under 1e300, within a double's limit of about 1.8e308, so length alone is no reason to
    // refuse.
    EXPECT_FALSE(ParseTypedNumber(wxString('9', 10000) + "x", &value));
    EXPECT_TRUE(ParseTypedNumber(wxString('9', 300), &value)) << "a long but finite number";
}

TEST_F(SharedControls, EntryAsksAgainUntilANumberAndCancelAppliesNothing) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    // Entry i records what dialog i displayed. Each refused text is quoted by the dialog after it,
    // so "abc", given to the first, is looked for in shown[1].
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

    // Back to the marker, so that a value applied in spite of the cancel would show.
    number = -1.0;
    wxTEST_DIALOG(given = AskForNumber("Enter P2 Frequency", "50", &number),
                  wxExpectModal<wxTextEntryDialog>("inf"), wxExpectModal<wxTextEntryDialog>("", wxID_CANCEL));
    EXPECT_FALSE(given);
    EXPECT_EQ(number, -1.0) << "cancel applies nothing";

    // One dialog is expected: an empty answer confirmed with OK ends the entry and must not be
    // asked about again as a bad number would be.
    wxTEST_DIALOG(given = AskForNumber("Enter P2 Frequency", "50", &number),
                  wxExpectModal<wxTextEntryDialog>(""));
    EXPECT_FALSE(given) << "an emptied field is a cancel";
}

TEST_F(SharedControls, ContinuousWhileStoppedStartsASweepAtOnceWithClearedTraces) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(4);  // 100 ms/div: a sweep of 9600 samples takes 1.2 s
    RunControl* run = frame->rcPanel;
    // Takes a single sweep, after which the control stops by itself. The wait also covers the
    // pending request, so the full trace is there to be cleared.
    run->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return run->isStopped() && !frame->dManager->data_request.load(); }, 30));
    ASSERT_EQ(frame->graphPanel->newTraceData[0].size(), 9600);
    // Cleared once the single sweep is over, so WaitRequests counts only requests that follow the
    // click.
    vantor_sim::clearCallLog();

    ClickRadio(run->continuousButton);
    // Straight after the click the stopped sweep is gone from both lists;
    // only the new sweep's first samples can be there.
    EXPECT_TRUE(frame->graphPanel->oldTraceData[0].empty());
    // A full 9600 would mean that the finished sweep was still in place.
    EXPECT_LT(frame->graphPanel->newTraceData[0].size(), 9600);
    EXPECT_TRUE(WaitRequests(1)) << "a sweep starts at once";
    EXPECT_TRUE(run->isRunning());
    // One request could also come from a single sweep; three show that the run is continuous.
    EXPECT_TRUE(WaitRequests(3)) << "and sweeps go on";
}

TEST_F(SharedControls, SingleWhileRunningAbortsClearsTakesOneWholeSweepAndStops) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=4"));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(4);  // 100 ms/div: 9600 samples with one channel
    RunControl* run = frame->rcPanel;
    // With more than 100 of 9600 samples in, the click lands in the middle of a sweep, so there is
    // something to abort.
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 100; }));
    const int completed = SweepsCompleted();
    vantor_sim::clearCallLog();

    ClickRadio(run->singleButton);
    // Checked before any events are pumped, so the abort has to come from the click's own handler.
    EXPECT_GE(CallsNamed("Vantor_stop_request").size(), 1u) << "the sweep in progress is aborted";
    ASSERT_TRUE(PumpUntil([&] { return run->isStopped(); }, 30));
    ASSERT_TRUE(PumpUntil([&] { return !frame->dManager->data_request.load(); }));
    EXPECT_EQ(CallsNamed("Vantor_request_data").size(), 1u) << RecentCalls();
    // The aborted sweep must not be counted as completed, so the count rises by one and not by
    // two.
    EXPECT_EQ(SweepsCompleted(), completed + 1) << "exactly one whole sweep";
    EXPECT_EQ(frame->graphPanel->newTraceData[0].size(), 9600);
    EXPECT_TRUE(frame->graphPanel->oldTraceData[0].empty()) << "the aborted sweep was cleared away";
}

TEST_F(SharedControls, StopLetsTheRunningSweepFinishAndRequestsNoMore) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=4"));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(4);
    RunControl* run = frame->rcPanel;
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 100; }));
    const int completed = SweepsCompleted();
    vantor_sim::clearCallLog();

    ClickRadio(run->stopButton);
    // Checked straight after the click, when an abort from the handler would already be in the
    // log.
    EXPECT_TRUE(CallsNamed("Vantor_stop_request").empty()) << "Stop does not cut the sweep short";
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() == completed + 1; }, 30));
    ASSERT_TRUE(PumpUntil([&] { return !frame->dManager->data_request.load(); }));
    EXPECT_EQ(frame->graphPanel->newTraceData[0].size(), 9600) << "the sweep ran to its end";
    // The running sweep's own request went out before the log was cleared, so any entry here would
    // be a new sweep.
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << RecentCalls();
    EXPECT_TRUE(run->isStopped());
}

TEST_F(SharedControls, RunModeSurvivesADisconnectAndStopStaysStopped) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(10);
    RunControl* run = frame->rcPanel;
    ClickRadio(run->stopButton);
    ASSERT_TRUE(PumpUntil([&] { return !frame->dManager->data_request.load(); }));

    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    // A stopped run asks for nothing and so would not notice the unplugging; one request is made
    // by hand to bring it to light.
    frame->dManager->MakeRequest();  // the next request finds the instrument gone
    // The run buttons being disabled is the sign that the window has noticed the loss.
    ASSERT_TRUE(PumpUntil([&] { return !run->stopButton->IsEnabled(); }));
    EXPECT_TRUE(run->isStopped());

    // Cleared before plugging in, so a sweep started by the reconnection itself would be caught.
    vantor_sim::clearCallLog();
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return run->stopButton->IsEnabled(); }));
    EXPECT_TRUE(run->isStopped()) << "the selection is kept";
    EXPECT_TRUE(run->continuousButton->IsEnabled());
    // The result is ignored on purpose: this gives an unwanted request half a second to turn up
    // before the log is checked.
    PumpUntil([&] { return !CallsNamed("Vantor_request_data").empty(); }, 0.5);
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << "no sweep until the user asks";

    ClickRadio(run->continuousButton);
    EXPECT_TRUE(WaitRequests(1));
}
