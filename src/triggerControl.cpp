/*
 * Builds the trigger panel and keeps its buttons, the instrument's trigger settings and the
 * trigger tab of the right shifter in step. Clicks arrive in OnToggle and OnClick, which both end
 * by interrupting the data manager. TurnOn and TurnOff carry the two states; Startup and Disable
 * pass through TurnOff, so the panel begins and ends with the trigger off and its radio buttons
 * greyed. Those buttons are the only store of the chosen edge and source, and SendEdgeAndSource
 * reads them afresh each time.
 */
#include "triggerControl.h"

#include <algorithm>

#include "dataManager.h"
#include "groupWidgets.h"
#include "horizontalControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"

TriggerControl::TriggerControl(wxWindow* parent) : wxStaticBoxSizer(wxVERTICAL, parent, "") {
    pmPanelBox = GetStaticBox();
    pmPanelBox->SetLabel("Trigger");

    ooButton = new OnOffButton(pmPanelBox, "Trigger");
    risingEdgeButton = MakeRadioButton(pmPanelBox, "Rising Edge", wxRB_GROUP);
    fallingEdgeButton = MakeRadioButton(pmPanelBox, "Falling Edge");
    ch1button = MakeRadioButton(pmPanelBox, "Channel 1", wxRB_GROUP);
    ch2button = MakeRadioButton(pmPanelBox, "Channel 2");
    ch3button = MakeRadioButton(pmPanelBox, "Channel 3");
    ch4button = MakeRadioButton(pmPanelBox, "Channel 4");
    // This button joins the group of the four channels, since ch1button was the last to open one.
    // A radio group always keeps one member selected, so selecting this hidden one is how
    // DeselectSource leaves all four channels unselected.
    noSourceButton = MakeRadioButton(pmPanelBox, "");
    noSourceButton->Hide();
    chButtons[0] = ch1button;
    chButtons[1] = ch2button;
    chButtons[2] = ch3button;
    chButtons[3] = ch4button;
    risingEdgeButton->SetValue(true);
    ch1button->SetValue(true);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(ooButton, 0, wxLEFT, ScaledX(8));
    left->AddSpacer(ScaledY(20));
    left->Add(risingEdgeButton, 0, wxALL, ScaledX(2));
    left->Add(fallingEdgeButton, 0, wxALL, ScaledX(2));
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->AddStretchSpacer(1);
    for (wxRadioButton* button : chButtons)
        right->Add(button, 0, 0, 0);
    row->Add(left, 0, wxEXPAND);
    row->Add(right, 0, wxEXPAND | wxLEFT, ScaledX(30));
    Add(row, 0, wxEXPAND, 0);

    ooButton->Bind(wxEVT_TOGGLEBUTTON, &TriggerControl::OnToggle, this);
    for (wxRadioButton* button :
         {risingEdgeButton, fallingEdgeButton, ch1button, ch2button, ch3button, ch4button}) {
        button->Bind(wxEVT_RADIOBUTTON, &TriggerControl::OnClick, this);
    }
}

void TriggerControl::Startup() {
    Enable();
    TurnOff();
    Vantor_set_trigger_source(Vantor, 1);
    Vantor_set_trigger_edge(Vantor, RISING_EDGE);
    Vantor_set_trigger_level(Vantor, 0.0);
    VantorFrame->triggerTab->level = 0.0;
    // Integer division turns the slider's value into a table index: 57 gives uSecDiv[5].
    const int index = VantorFrame->hcPanel->tSlider->slider->GetValue() / 10;
    Vantor_set_trigger_delay_us(Vantor, TimeSlider::uSecDiv[index]);
}

void TriggerControl::Shutdown() {
    Disable();
}

void TriggerControl::Enable() {
    ooButton->Enable();
}

void TriggerControl::Disable() {
    TurnOff();
    ooButton->Disable();
}

void TriggerControl::TurnOn() {
    bool inputOn[4] = {};
    for (int n = 1; n <= 4; ++n)
        Vantor_get_ChX_on(Vantor, n, &inputOn[n - 1]);
    // Switching the source's input off clears the source. Sent as it stands,
    // the instrument would trigger on an input that is off while the window
    // shows none: the lowest input that is on becomes the source instead, and
    // with none on there is nothing to trigger on.
    if (GetSelectedSource() == 0) {
        const bool* lowest = std::find(inputOn, inputOn + 4, true);
        if (lowest == inputOn + 4) {
            TurnOff();
            return;
        }
        // With inputs 3 and 4 on, the pointer difference is 2 and Channel 3 is selected. SetValue
        // raises no radio event, so OnClick does not run; the new source reaches the instrument
        // through SendEdgeAndSource below.
        chButtons[lowest - inputOn]->SetValue(true);
    }
    Vantor_set_trigger_on(Vantor, true);
    SendEdgeAndSource();
    VantorFrame->rightShifterPanel->AddTab(VantorFrame->triggerTab);
    for (int n = 0; n < 4; ++n) {
        // TurnOn only enables. A channel whose input is off stays greyed from the earlier TurnOff
        // and cannot be clicked as a source.
        if (inputOn[n])
            chButtons[n]->Enable();
    }
    risingEdgeButton->Enable();
    fallingEdgeButton->Enable();
    ooButton->SetOn();
}

void TriggerControl::TurnOff() {
    VantorFrame->rightShifterPanel->RemoveTab(VantorFrame->triggerTab);
    Vantor_set_trigger_on(Vantor, false);
    for (wxRadioButton* button :
         {risingEdgeButton, fallingEdgeButton, ch1button, ch2button, ch3button, ch4button}) {
        button->Disable();
    }
    ooButton->SetOff();
}

bool TriggerControl::IsOn() {
    return ooButton->GetValue();
}

int TriggerControl::GetSelectedSource() {
    for (int n = 1; n <= 4; ++n) {
        if (chButtons[n - 1]->GetValue())
            return n;
    }
    // 0 means that none of the four channels is selected; TurnOn checks for it before it sends a
    // source.
    return 0;
}

void TriggerControl::DeselectSource() {
    noSourceButton->SetValue(true);
}

TriggerEdge TriggerControl::GetSelectedEdge() {
    if (risingEdgeButton->GetValue())
        return RISING_EDGE;
    if (fallingEdgeButton->GetValue())
        return FALLING_EDGE;
    return RISING_EDGE;
}

void TriggerControl::SendEdgeAndSource() {
    Vantor_set_trigger_edge(Vantor, GetSelectedEdge());
    Vantor_set_trigger_source(Vantor, GetSelectedSource());
}

void TriggerControl::OnToggle(wxCommandEvent&) {
    FollowToggle(ooButton, *this);
    VantorFrame->dManager->Interrupt();
}

void TriggerControl::OnClick(wxCommandEvent&) {
    SendEdgeAndSource();
    VantorFrame->rightShifterPanel->Refresh();
    VantorFrame->dManager->Interrupt();
}
