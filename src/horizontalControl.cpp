/*
 * Builds the box that chooses between Y-T and X-Y display, with its two data pickers and the time
 * scale. The slider's position becomes the index val, from which the label text, sampsPerDiv and
 * the delay sent to the device are read. The state of xyButton is shared by the whole box: it
 * decides the wording of the time label and whether a picker counts at all. InputControl calls
 * UpdateChoices after switching a channel, once the device has the new state.
 */
#include "horizontalControl.h"

#include <wx/dcclient.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>

#include "VantorAPI.h"
#include "dataManager.h"
#include "groupWidgets.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "runControl.h"
#include "screenScale.h"
#include "triggerControl.h"

// Microseconds per division, slowest first. The same index val picks from sampDiv below, so the
// two tables must keep equal length and order; the limits on val in ValueText are tied to this
// order too.
const int TimeSlider::uSecDiv[TimeSlider::numSteps] = {2000000, 1000000, 500000, 200000, 100000, 50000,
                                                       20000,   10000,   5000,   2000,   1000,   500,
                                                       200,     100,     50,     20,     10};
const int TimeSlider::sampDiv[TimeSlider::numSteps] = {400, 400, 400, 400, 200, 200, 50, 50, 50,
                                                       50,  50,  50,  50,  50,  50,  20, 10};

namespace {

const wxString kMicro = wxString::FromUTF8("\xce\xbc");

}  // namespace

TimeLabel::TimeLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "2 s/div", wxSize(70, 15)) {}

TimeSlider::TimeSlider(wxWindow* drawWindow, HorizontalControl* parent) : ValueSliderGroup(parent) {
    MakeCaption(drawWindow, "Time Scale", 0, false);
    // Ten slider positions per step: the thumb can move between steps, and UpdateLabel rounds it
    // to the nearest one.
    MakeSlider(drawWindow, 0, 0, 10 * (numSteps - 1), 120, wxSL_HORIZONTAL);
    Add(topLabel, 0, wxALIGN_CENTER, 0);
    AddStretchSpacer(1);
    Add(slider, 0, wxBOTTOM, ScaledY(15));
    SetValueLabel(new TimeLabel(drawWindow, slider));

    slider->Bind(wxEVT_SLIDER, &TimeSlider::OnZoomChange, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &TimeSlider::OnMouseRelease, this);
}

int TimeSlider::GetValue() {
    return val;
}

// X-Y shows the time of 12 divisions in whole units, with the fraction cut off: val 0 gives 24 s,
// val 4 gives 1.2 s shown as 1 s, and val 14 gives 600 microseconds. Y-T shows one division,
// changing to ms at val 2 and to microseconds at val 11.
wxString TimeSlider::ValueText() const {
    if (parent->xyButton->GetValue()) {
        const long long sweep = 12LL * uSecDiv[val];
        if (val <= 4)
            return wxString::Format("%d s", static_cast<int>(sweep / 1000000));
        if (val <= 13)
            return wxString::Format("%d ms", static_cast<int>(sweep / 1000));
        return wxString::Format("%d ", static_cast<int>(sweep)) + kMicro + "s";
    }
    const int division = uSecDiv[val];
    if (val <= 1)
        return wxString::Format("%d s/div", division / 1000000);
    if (val <= 10)
        return wxString::Format("%d ms/div", division / 1000);
    return wxString::Format("%d ", division) + kMicro + "s/div";
}

void TimeSlider::UpdateLabel() {
    // Position 47 rounds to val 5, so the thumb jumps to 50 and the scale becomes 50 ms/div.
    val = static_cast<int>(std::lround(slider->GetValue() / 10.0));
    slider->SetValue(val * 10);

    topLabel->SetLabel(parent->xyButton->GetValue() ? "Refresh Time" : "Time Scale");
    valueLabel->label = ValueText();
    parent->sampsPerDiv = sampDiv[val];

    PlaceLabel(valueLabel, 5 + 65 * Fraction(), 23, 20);
}

void TimeSlider::OnZoomChange(wxCommandEvent& event) {
    // Must come before the device call, since it sets the val that indexes uSecDiv.
    UpdateLabel();
    Vantor_set_trigger_delay_us(Vantor, uSecDiv[val]);
    event.Skip(true);
}

// Does the same work as a drag step, then also restarts the sweep, but only when the run panel
// says it should sweep.
void TimeSlider::OnMouseRelease(wxCommandEvent& event) {
    UpdateLabel();
    Vantor_set_trigger_delay_us(Vantor, uSecDiv[val]);
    if (VantorFrame->rcPanel->shouldSweep())
        VantorFrame->dManager->Interrupt();
    event.Skip(true);
}

HorizontalControl::HorizontalControl(wxWindow* parent) : wxStaticBoxSizer(wxHORIZONTAL, parent, "") {
    wxStaticBox* box = GetStaticBox();
    box->SetLabel("Horizontal Control");
    xyChoices = wxArrayString();
    for (int n = 1; n <= 4; ++n)
        xyChoices.Add(wxString::Format("Ch%d", n));

    ytButton = new wxRadioButton(box, wxID_ANY, "Y vs T", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    xyButton = new wxRadioButton(box, wxID_ANY, "X vs Y");
    const wxSize pickerSize(ScaledX(50), ScaledY(25));
    // Sorting means an item's index need not follow the channel number, so the pickers are read
    // and set by text alone.
    xDataChoice = new wxChoice(box, wxID_ANY, wxDefaultPosition, pickerSize, xyChoices, wxCB_SORT);
    yDataChoice = new wxChoice(box, wxID_ANY, wxDefaultPosition, pickerSize, xyChoices, wxCB_SORT);
    xChoiceLabel =
        new wxStaticText(box, wxID_ANY, "X:", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    yChoiceLabel =
        new wxStaticText(box, wxID_ANY, "Y:", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    for (wxRadioButton* button : {ytButton, xyButton})
        button->SetCanFocus(false);
    ytButton->SetValue(true);
    xyButton->Disable();

    auto* dataColumn = new wxBoxSizer(wxVERTICAL);
    dataColumn->Add(ytButton, 0, wxALL, ScaledX(2));
    dataColumn->Add(xyButton, 0, wxALL, ScaledX(2));
    dataColumn->Add(xDataChoice, 0, wxALIGN_RIGHT | wxTOP | wxBOTTOM, ScaledY(4));
    dataColumn->Add(yDataChoice, 0, wxALIGN_RIGHT | wxTOP | wxBOTTOM, ScaledY(4));
    Add(dataColumn, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, ScaledX(8));

    tSlider = new TimeSlider(box, this);
    auto* timeColumn = new wxBoxSizer(wxVERTICAL);
    timeColumn->Add(tSlider, 1, wxEXPAND | wxALL, ScaledX(2));
    Add(timeColumn, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, ScaledX(8));

    ytButton->Bind(wxEVT_RADIOBUTTON, &HorizontalControl::OnRadioClick, this);
    xyButton->Bind(wxEVT_RADIOBUTTON, &HorizontalControl::OnRadioClick, this);
}

void HorizontalControl::SetXYPickersEnabled(bool enabled) {
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{xChoiceLabel, yChoiceLabel, xDataChoice, yDataChoice}) {
        window->Enable(enabled);
    }
}

void HorizontalControl::Startup() {
    tSlider->Enable();
    ytButton->Enable();
    xyButton->Enable();
    // SetValue sends no event, so OnRadioClick does not run and the pickers have to be disabled
    // here.
    ytButton->SetValue(true);
    SetXYPickersEnabled(false);
}

void HorizontalControl::Shutdown() {
    tSlider->Disable();
    ytButton->Disable();
    xyButton->Disable();
    SetXYPickersEnabled(false);
}

// The X: and Y: labels are in no sizer, so their place is worked out from the pickers. Call this
// again whenever layout has moved the pickers.
void HorizontalControl::Update() {
    const wxPoint offset(ScaledX(-15), ScaledY(2));
    xChoiceLabel->SetPosition(xDataChoice->GetPosition() + offset);
    yChoiceLabel->SetPosition(yDataChoice->GetPosition() + offset);
    tSlider->UpdateLabel();
}

void HorizontalControl::OnRadioClick(wxCommandEvent&) {
    VantorFrame->leftShifterPanel->Refresh();
    VantorFrame->rightShifterPanel->Refresh();
    const bool xy = xyButton->GetValue();
    SetXYPickersEnabled(xy);
    if (xy) {
        VantorFrame->tcPanel->Disable();
    } else {
        VantorFrame->tcPanel->Enable();
    }
    tSlider->UpdateLabel();
    // Cursor readouts hold only in Y-T.
    VantorFrame->TellFeaturesControlsChanged();
}

// Puts a channel pick back after the list was rebuilt. channel counts from 1; 0 means Y-T or a
// pick that is no channel, and changes nothing. If channel 3 was switched off, the pick falls to
// Ch1, and if that is missing too, nothing is selected.
void HorizontalControl::Reselect(wxChoice* choice, int channel, const wxArrayString& names) {
    if (channel <= 0)
        return;
    if (!choice->SetStringSelection(names[channel - 1]))
        choice->SetStringSelection(names[0]);
}

// Complements Reselect by acting only when the pick was text that is no channel, so at most one of
// the two acts on a picker.
void HorizontalControl::ReselectTrace(wxChoice* choice, int channel, const wxString& pick) {
    if (channel > 0 || pick.empty())
        return;
    if (!choice->SetStringSelection(pick))
        choice->SetStringSelection(xyChoices[0]);
}

void HorizontalControl::UpdateChoices() {
    // All four are read before Clear, which drops the selections they come from.
    const int x = GetXData();
    const int y = GetYData();
    const wxString xPick = GetXPick();
    const wxString yPick = GetYPick();
    xDataChoice->Clear();
    yDataChoice->Clear();
    for (int n = 1; n <= 4; ++n) {
        bool on = false;
        Vantor_get_ChX_on(Vantor, n, &on);
        if (on) {
            xDataChoice->Append(xyChoices[n - 1]);
            yDataChoice->Append(xyChoices[n - 1]);
        }
    }
    for (const OfferedTrace& trace : VantorFrame->OfferedTraces()) {
        xDataChoice->Append(wxString::FromUTF8(trace.name));
        yDataChoice->Append(wxString::FromUTF8(trace.name));
    }
    Reselect(xDataChoice, x, xyChoices);
    Reselect(yDataChoice, y, xyChoices);
    ReselectTrace(xDataChoice, x, xPick);
    ReselectTrace(yDataChoice, y, yPick);
}

// Returns 0 in Y-T, with nothing selected or with a trace selected; otherwise the text gives the
// number, so Ch3 at index 2 becomes 3.
int HorizontalControl::ChannelOf(wxChoice* choice) {
    if (!xyButton->GetValue())
        return 0;
    const int index = xyChoices.Index(choice->GetStringSelection(), true);
    return index == wxNOT_FOUND ? 0 : index + 1;
}

wxString HorizontalControl::GetXPick() {
    return xyButton->GetValue() ? xDataChoice->GetStringSelection() : wxString();
}
wxString HorizontalControl::GetYPick() {
    return xyButton->GetValue() ? yDataChoice->GetStringSelection() : wxString();
}

int HorizontalControl::GetXData() {
    return ChannelOf(xDataChoice);
}
int HorizontalControl::GetYData() {
    return ChannelOf(yDataChoice);
}
