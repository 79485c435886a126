/*
 * Builds the controls for two analog outputs and passes what the user sets to the instrument. An
 * AoPanel holds two AoControl objects, and each of those joins an on/off button, a frequency
 * slider, an amplitude slider and two pairs of radio buttons. The widgets hold the settings:
 * handlers read them back and send them under channel number chID + 1. Starting up first resets
 * the widgets, with the output off, and then sends their values.
 */
#include "aoControl.h"

#include "VantorAPI.h"
#include "groupWidgets.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"

AmpLabel::AmpLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "0 V", wxSize(35, 20)) {}

AmpSlider::AmpSlider(wxWindow* drawWindow, AoControl* parent) : ValueSliderGroup(parent) {
    MakeCaption(drawWindow, "Amplitude");
    MakeSlider(drawWindow, 0, 2, 19, 70, wxSL_VERTICAL | wxSL_INVERSE);
    Add(slider, 0, 0, 0);
    AddStretchSpacer(1);
    Add(topLabel, 0, wxEXPAND, 0);
    SetValueLabel(new AmpLabel(drawWindow, slider));

    // Dragging only refreshes the label; the amplitude goes to the instrument once the thumb has
    // settled, which spares it a call for every step of the drag.
    slider->Bind(wxEVT_SLIDER, &AmpSlider::OnZoomChange, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &AmpSlider::OnMouseRelease, this);
    BindTypedEntry(&AmpSlider::OnRightClick);
}

double AmpSlider::GetValue() {
    // One slider position is a quarter of a volt, so position 5 reads as 1.25 V.
    return slider->GetValue() / 4.0;
}

void AmpSlider::SetValue(double value) {
    // The inverse of GetValue: 1.5 V becomes position 6. A value beyond the ends of the slider is
    // held to its range.
    SetPositionClamped(value * 4);
}

void AmpSlider::UpdateLabel() {
    valueLabel->label = wxString::Format("%.2f V", GetValue());
    PlaceLabelRightOfThumb(valueLabel);
}

void AmpSlider::OnZoomChange(wxCommandEvent& event) {
    UpdateLabel();
    event.Skip(true);
}

void AmpSlider::OnMouseRelease(wxCommandEvent& event) {
    Vantor_set_AX_amplitude(Vantor, parent->chID + 1, GetValue());
    UpdateLabel();
    event.Skip(true);
}

void AmpSlider::OnRightClick(wxMouseEvent& event) {
    // The prompt starts from the present value. Send follows whatever came of the prompt, and
    // takes its value from the slider.
    TypeInValue(*this, wxString::Format("Enter A%d Amplitude", parent->chID + 1),
                wxString::Format("%.4g", GetValue()));
    Send();
    event.Skip(true);
}

void AmpSlider::EnterValue(double value) {
    // The slider is set first because the label and Send both read it back: the instrument gets
    // the quarter-volt step the slider can show, not the number as typed.
    SetValue(value);
    UpdateLabel();
    Send();
}

void AmpSlider::Send() {
    Vantor_set_AX_amplitude(Vantor, parent->chID + 1, GetValue());
}

FreqLabel::FreqLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "1 Hz", wxSize(60, 15)) {}

FreqSlider::FreqSlider(wxWindow* drawWindow, AoControl* parent) : LogFrequencySlider(parent, 0.1) {
    MakeCaption(drawWindow, "Frequency");
    MakeSlider(drawWindow, 0, -100, 440, 120, wxSL_HORIZONTAL);
    AddSpacer(ScaledY(5));
    Add(slider, 0, 0, 0);
    AddSpacer(ScaledY(5));
    AddStretchSpacer(1);
    Add(topLabel, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    SetValueLabel(new FreqLabel(drawWindow, slider));

    slider->Bind(wxEVT_SLIDER, &FreqSlider::OnChange, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &FreqSlider::OnMouseRelease, this);
    BindTypedEntry(&FreqSlider::OnRightClick);
}

void FreqSlider::OnMouseRelease(wxCommandEvent& event) {
    // Comes before GetValue, so that the value sent and the label both follow from the position
    // where the thumb was released.
    TakePosition();
    Vantor_set_AX_frequency_in_hz(Vantor, parent->chID + 1, GetValue());
    UpdateLabel();
    event.Skip(true);
}

void FreqSlider::OnRightClick(wxMouseEvent& event) {
    TypeInValue(*this, wxString::Format("Enter A%d Frequency", parent->chID + 1),
                wxString::Format("%.4g", GetValue()));
    Send();
    event.Skip(true);
}

void FreqSlider::EnterValue(double value) {
    SetValue(value);
    UpdateLabel();
    Send();
}

void FreqSlider::Send() {
    Vantor_set_AX_frequency_in_hz(Vantor, parent->chID + 1, GetValue());
}

AoControl::AoControl(wxStaticBox* drawWindow, const wxString& title, int chID)
    : wxBoxSizer(wxHORIZONTAL), chID(chID) {
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    Add(leftColumn, 1, wxEXPAND);

    ooButton = new OnOffButton(drawWindow, title);
    ooButton->Bind(wxEVT_TOGGLEBUTTON, &AoControl::OnToggle, this);
    leftColumn->Add(ooButton, 0, wxBOTTOM, ScaledX(5));

    fSlider = new FreqSlider(drawWindow, this);
    leftColumn->Add(fSlider, 1, wxEXPAND, 0);

    aSlider = new AmpSlider(drawWindow, this);
    Add(aSlider, 0, wxEXPAND | wxLEFT, ScaledX(5));

    auto* waveColumn = new wxBoxSizer(wxVERTICAL);
    Add(waveColumn, 0, wxEXPAND | wxLEFT | wxRIGHT, ScaledX(15));
    // wxRB_GROUP starts a new group and later buttons join it, so creation order matters: Sine
    // pairs with Triangle, Unipolar with Bipolar. Without the second flag all four would exclude
    // one another.
    sinButton = MakeRadioButton(drawWindow, "Sine", wxRB_GROUP);
    triButton = MakeRadioButton(drawWindow, "Triangle");
    uniButton = MakeRadioButton(drawWindow, "Unipolar", wxRB_GROUP);
    biButton = MakeRadioButton(drawWindow, "Bipolar");
    for (wxRadioButton* button : {sinButton, triButton})
        button->Bind(wxEVT_RADIOBUTTON, &AoControl::OnWavePush, this);
    for (wxRadioButton* button : {uniButton, biButton})
        button->Bind(wxEVT_RADIOBUTTON, &AoControl::OnUniPush, this);
    waveColumn->Add(sinButton, 0, 0);
    waveColumn->Add(triButton, 0, 0);
    waveColumn->AddStretchSpacer(1);
    waveColumn->Add(uniButton, 0, 0);
    waveColumn->Add(biButton, 0, 0);
}

void AoControl::Startup() {
    Enable();
    fSlider->SetValue(1.0);
    aSlider->SetValue(1.0);
    sinButton->SetValue(true);
    uniButton->SetValue(true);
    // Comes last because it greys the sliders and radio buttons that Enable has just opened; the
    // on/off button alone stays usable.
    TurnOff();
}

void AoControl::Shutdown() {
    // TurnOff leaves the on/off button enabled, so Disable has to follow it to grey that too.
    TurnOff();
    Disable();
}

void AoControl::EnableRadioButtons(bool enabled) {
    for (wxRadioButton* button : {sinButton, triButton, uniButton, biButton})
        button->Enable(enabled);
}

void AoControl::Enable() {
    ooButton->Enable();
    aSlider->Enable();
    fSlider->Enable();
    EnableRadioButtons(true);
}

void AoControl::Disable() {
    ooButton->Disable();
    aSlider->Disable();
    fSlider->Disable();
    EnableRadioButtons(false);
}

void AoControl::TurnOn() {
    Vantor_set_AX_on(Vantor, chID + 1, true);
    ooButton->SetValue(true);
    aSlider->Enable();
    fSlider->Enable();
    EnableRadioButtons(true);
}

void AoControl::TurnOff() {
    Vantor_set_AX_on(Vantor, chID + 1, false);
    ooButton->SetOff();
    aSlider->Disable();
    fSlider->Disable();
    EnableRadioButtons(false);
}

void AoControl::OnToggle(wxCommandEvent&) {
    FollowToggle(ooButton, *this);
}

void AoControl::OnWavePush(wxCommandEvent&) {
    // Serves both buttons of the pair. Just one of them can be set, so Triangle not being set
    // means Sine.
    Vantor_set_AX_wave_type(Vantor, chID + 1, triButton->GetValue() ? TRIANGLE_WAVE : SINE_WAVE);
}

void AoControl::OnUniPush(wxCommandEvent&) {
    Vantor_set_AX_unipolar(Vantor, chID + 1, uniButton->GetValue());
}

AoPanel::AoPanel(wxWindow* drawWindow) : wxStaticBoxSizer(wxVERTICAL, drawWindow, "") {
    aoBox = GetStaticBox();
    aoBox->SetLabel("Analog Outputs");
    // chID counts from 0 while titles and instrument channels count from 1: i = 0 gives A1 on
    // channel 1.
    for (int i = 0; i < 2; ++i)
        aoControls[i] = new AoControl(aoBox, wxString::Format("A%d", i + 1), i);
    AddOutputPair(this, aoControls[0], aoControls[1]);
}

void AoPanel::Startup() {
    for (AoControl* control : aoControls) {
        // Must precede the calls below, which read the widgets: it puts in the defaults of 1.0 for
        // both sliders, sine and unipolar, and switches the output off before its settings change.
        control->Startup();
        const int channel = control->chID + 1;
        Vantor_set_AX_frequency_in_hz(Vantor, channel, control->fSlider->GetValue());
        Vantor_set_AX_amplitude(Vantor, channel, control->aSlider->GetValue());
        Vantor_set_AX_unipolar(Vantor, channel, control->uniButton->GetValue());
        Vantor_set_AX_wave_type(Vantor, channel, control->triButton->GetValue() ? TRIANGLE_WAVE : SINE_WAVE);
    }
}

void AoPanel::Shutdown() {
    for (AoControl* control : aoControls)
        control->Shutdown();
}

void AoPanel::Update() {
    // Refreshes the labels alone; no setting is sent.
    for (AoControl* control : aoControls) {
        control->fSlider->UpdateLabel();
        control->aSlider->UpdateLabel();
    }
}
