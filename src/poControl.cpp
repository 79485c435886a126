/*
 * Builds the panel for two pulse outputs, each with an on/off button, a frequency slider and a
 * duty slider. The slider handlers send nothing themselves: they raise dutyNeedsUpdate or
 * freqNeedsUpdate on the panel, and a repeating timer reads the sliders of both outputs, sends the
 * values and clears the flag. Switching an output on or off bypasses the timer and goes to the
 * instrument at once. Startup sets the defaults, raises both flags and starts the timer; Shutdown
 * switches the outputs off and stops it.
 */
#include "poControl.h"

#include "VantorAPI.h"
#include "groupWidgets.h"
#include "logFrequencySlider.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"

namespace {

// However many changes fall between two ticks, the next tick sends just the latest values.
constexpr int kSendIntervalMs = 100;

// Looked up through the main frame at each call, so it needs the frame's poPanel to be set. The
// constructors below bind handlers that use it but do not call it themselves, as they run while
// the panel is still being built.
PoPanel* Panel() {
    return VantorFrame->poPanel;
}

}  // namespace

DutyLabel::DutyLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "0 %", wxSize(30, 20)) {}

DutySlider::DutySlider(wxWindow* drawWindow, PoControl* parent) : ValueSliderGroup(parent) {
    MakeCaption(drawWindow, "Duty");
    MakeSlider(drawWindow, 0, 1, 99, 70, wxSL_VERTICAL | wxSL_INVERSE);
    Add(slider, 0, 0, 0);
    AddStretchSpacer(1);
    Add(topLabel, 0, wxEXPAND, 0);
    SetValueLabel(new DutyLabel(drawWindow, slider));

    slider->Bind(wxEVT_SLIDER, &DutySlider::OnChange, this);
    // Every movement's end, not only a drag's: wx raises no thumb release
    // after a page step, a wheel step or a value set by assistive technology.
    slider->Bind(wxEVT_SCROLL_CHANGED, &DutySlider::OnMouseRelease, this);
    BindTypedEntry(&DutySlider::OnRightClick);
}

void DutySlider::UpdateLabel() {
    valueLabel->label = wxString::Format("%d%%", slider->GetValue());
    PlaceLabelRightOfThumb(valueLabel);
}

// A drag in progress moves the label but raises no flag; that waits for the movement's end.
void DutySlider::OnChange(wxCommandEvent& event) {
    UpdateLabel();
    event.Skip(true);
}

void DutySlider::OnMouseRelease(wxCommandEvent& event) {
    Panel()->dutyNeedsUpdate = true;
    UpdateLabel();
    event.Skip(true);
}

// Raises no flag and rewrites no label, unlike EnterValue, which does all three steps.
void DutySlider::SetValue(double percent) {
    SetPositionClamped(percent);
}

void DutySlider::OnRightClick(wxMouseEvent& event) {
    TypeInValue(*this, wxString::Format("Enter P%d Duty (%%)", parent->chID + 1),
                wxString::Format("%3d", slider->GetValue()));
    // Raised without asking whether the value changed: at worst the same duty is sent again.
    Panel()->dutyNeedsUpdate = true;
    event.Skip(true);
}

// Also the way a loaded setup sets the duty: it works from code, with no event, and the next tick
// sends the result.
void DutySlider::EnterValue(double value) {
    SetValue(value);
    UpdateLabel();
    Panel()->dutyNeedsUpdate = true;
}

PulseFreqLabel::PulseFreqLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "", wxSize(60, 15)) {}

PulseFreqSlider::PulseFreqSlider(wxWindow* drawWindow, PoControl* parent) : LogFrequencySlider(parent, 1.0) {
    MakeCaption(drawWindow, "Frequency");
    topLabel->SetDoubleBuffered(true);
    MakeSlider(drawWindow, 0, 0, 440, 120, wxSL_HORIZONTAL);
    AddSpacer(ScaledY(5));
    Add(slider, 0, 0, 0);
    AddSpacer(ScaledY(5));
    AddStretchSpacer(1);
    Add(topLabel, 0, wxALIGN_CENTER, 0);
    SetValueLabel(new PulseFreqLabel(drawWindow, slider));

    slider->Bind(wxEVT_SLIDER, &PulseFreqSlider::OnChange, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &PulseFreqSlider::OnMouseRelease, this);
    BindTypedEntry(&PulseFreqSlider::OnRightClick);
}

void PulseFreqSlider::OnMouseRelease(wxCommandEvent& event) {
    TakePosition();
    Panel()->freqNeedsUpdate = true;
    UpdateLabel();
    event.Skip(true);
}

void PulseFreqSlider::OnRightClick(wxMouseEvent& event) {
    // chID counts from 0 and the outputs from 1, so chID 0 is asked for as P1. The current value
    // is offered to four significant digits: 1234.56 appears as 1235.
    TypeInValue(*this, wxString::Format("Enter P%d Frequency", parent->chID + 1),
                wxString::Format("%.4g", GetValue()));
    Panel()->freqNeedsUpdate = true;
    event.Skip(true);
}

void PulseFreqSlider::EnterValue(double value) {
    SetValue(value);
    UpdateLabel();
    Panel()->freqNeedsUpdate = true;
}

PoControl::PoControl(wxStaticBox* drawWindow, const wxString& title, int chID)
    : wxBoxSizer(wxHORIZONTAL), chID(chID) {
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    Add(leftColumn, 1, wxEXPAND);

    ooButton = new OnOffButton(drawWindow, title);
    ooButton->Bind(wxEVT_TOGGLEBUTTON, &PoControl::OnToggle, this);
    leftColumn->Add(ooButton, 0, wxBOTTOM, ScaledY(5));

    pfSlider = new PulseFreqSlider(drawWindow, this);
    leftColumn->Add(pfSlider, 1, wxEXPAND, 0);

    dSlider = new DutySlider(drawWindow, this);
    drawWindow->SetMinSize(wxSize(ScaledX(205), ScaledY(200)));
    Add(dSlider, 0, wxEXPAND | wxALL, ScaledX(15));
}

// Enable makes the button usable, and the closing TurnOff greys the two sliders again, so an
// output starts off with its button ready. The flags make the first tick send the defaults, 50 %
// and 1.0.
void PoControl::Startup() {
    Enable();
    dSlider->slider->SetValue(50);
    pfSlider->SetValue(1.0);
    Panel()->dutyNeedsUpdate = true;
    Panel()->freqNeedsUpdate = true;
    TurnOff();
}

void PoControl::Shutdown() {
    TurnOff();
    Disable();
}

void PoControl::Enable() {
    ooButton->Enable();
    dSlider->Enable();
    pfSlider->Enable();
}

void PoControl::Disable() {
    ooButton->Disable();
    dSlider->Disable();
    pfSlider->Disable();
}

void PoControl::TurnOn() {
    Vantor_set_PX_on(Vantor, chID + 1, true);
    ooButton->SetValue(true);
    dSlider->Enable();
    pfSlider->Enable();
}

// The slider positions stay as they are, so the next TurnOn finds the same settings.
void PoControl::TurnOff() {
    Vantor_set_PX_on(Vantor, chID + 1, false);
    ooButton->SetOff();
    dSlider->Disable();
    pfSlider->Disable();
}

void PoControl::OnToggle(wxCommandEvent&) {
    FollowToggle(ooButton, *this);
}

PoPanel::PoPanel(wxWindow* drawWindow) : wxStaticBoxSizer(wxVERTICAL, drawWindow, "") {
    poBox = GetStaticBox();
    poBox->SetLabel("Pulse Outputs");
    // Owned by poBox, so its ticks arrive there, which is where ActivateUpdateLoop binds the
    // handler.
    updateTimer = new wxTimer(poBox);
    for (int i = 0; i < 2; ++i)
        poControls[i] = new PoControl(poBox, wxString::Format("P%d", i + 1), i);
    AddOutputPair(this, poControls[0], poControls[1]);
}

PoPanel::~PoPanel() {
    // A wxTimer is no window, so poBox does not delete it along with its children.
    delete updateTimer;
}

void PoPanel::Startup() {
    for (PoControl* control : poControls)
        control->Startup();
    ActivateUpdateLoop(true);
}

void PoPanel::Shutdown() {
    for (PoControl* control : poControls)
        control->Shutdown();
    ActivateUpdateLoop(false);
}

void PoPanel::Update() {
    for (PoControl* control : poControls) {
        control->pfSlider->UpdateLabel();
        control->dSlider->UpdateLabel();
    }
}

// updateLoopOn makes a repeated call do nothing: a second Bind would run OnTimer twice a tick.
void PoPanel::ActivateUpdateLoop(bool on) {
    if (on && !updateLoopOn) {
        poBox->Bind(wxEVT_TIMER, &PoPanel::OnTimer, this);
        updateLoopOn = true;
        updateTimer->Start(kSendIntervalMs, wxTIMER_CONTINUOUS);
    } else if (!on && updateLoopOn) {
        updateTimer->Stop();
        poBox->Unbind(wxEVT_TIMER, &PoPanel::OnTimer, this);
        updateLoopOn = false;
    }
}

// The instrument call takes both duties together, so a change to one output sends the other's
// again.
void PoPanel::SendDuties() {
    Vantor_set_P1_P2_duty_percentages(Vantor, poControls[0]->dSlider->slider->GetValue(),
                                      poControls[1]->dSlider->slider->GetValue());
}

void PoPanel::OnTimer(wxTimerEvent&) {
    if (dutyNeedsUpdate) {
        SendDuties();
        dutyNeedsUpdate = false;
    }
    // The duties are sent again after new frequencies. With both flags up, as after Startup, one
    // tick sends duties, frequencies, duties.
    if (freqNeedsUpdate) {
        Vantor_set_P1_P2_frequencies_in_hz(Vantor, poControls[0]->pfSlider->GetValue(),
                                           poControls[1]->pfSlider->GetValue());
        SendDuties();
        freqNeedsUpdate = false;
    }
}
