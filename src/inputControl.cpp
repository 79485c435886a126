#include "inputControl.h"

#include <wx/statbox.h>

#include "VantorAPI.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"
#include "triggerControl.h"

InputControl::InputControl(wxWindow* parent, const wxString& title, int chID, wxColour colour)
    : wxStaticBoxSizer(wxVERTICAL, parent, ""), chID(chID), chColor(colour), chColorDim(colour) {
    chColorDim.MakeDisabled(255);
    wxStaticBox* box = GetStaticBox();
    box->SetLabel(title);
    SetMinSize(wxSize(ScaledX(150), ScaledY(200)));

    ooButton = new OnOffButton(box, wxString::Format("Ch%d", chID));
    Add(ooButton, 0, wxLEFT, ScaledX(8));
    AddSpacer(4);

    ooButton->Bind(wxEVT_TOGGLEBUTTON, &InputControl::OnToggle, this);
}

void InputControl::Startup() {
    Enable();
    if (chID == 1) {
        TurnOn();
    } else {
        TurnOff();
    }
}

void InputControl::Shutdown() {
    Disable();
}

void InputControl::Enable() {
    ooButton->Enable();
}

void InputControl::Disable() {
    Vantor_set_ChX_on(Vantor, chID, false);
    ooButton->SetOff();
    ooButton->Disable();
}

void InputControl::TurnOn() {
    int channelsOn = 0;
    Vantor_get_num_channels_on(Vantor, &channelsOn);
    Vantor_set_ChX_on(Vantor, chID, true);
    // The first channel on starts acquisition; another one restarts the sweep
    // so that it includes the new channel.
    if (channelsOn == 0) {
        VantorFrame->dManager->MakeRequest();
    } else {
        VantorFrame->dManager->Interrupt();
    }
    TriggerControl* trigger = VantorFrame->tcPanel;
    if (trigger->IsOn())
        trigger->chButtons[chID - 1]->Enable();
    VantorFrame->leftShifterPanel->AddTab(VantorFrame->channelTabs[chID - 1]);
    VantorFrame->hcPanel->UpdateChoices();
    ooButton->SetOn();
}

void InputControl::TurnOff() {
    Vantor_set_ChX_on(Vantor, chID, false);
    TriggerControl* trigger = VantorFrame->tcPanel;
    wxRadioButton* sourceButton = trigger->chButtons[chID - 1];
    if (sourceButton->GetValue()) {
        trigger->DeselectSource();
        trigger->TurnOff();
    }
    sourceButton->Disable();
    VantorFrame->leftShifterPanel->RemoveTab(VantorFrame->channelTabs[chID - 1]);
    VantorFrame->dManager->Interrupt();
    VantorFrame->hcPanel->UpdateChoices();
    ooButton->SetOff();
}

void InputControl::OnToggle(wxCommandEvent&) {
    ooButton->Toggle();
    if (ooButton->GetValue()) {
        TurnOn();
    } else {
        TurnOff();
    }
}
