/*
 * Offers the choice between continuous sweeps, a single sweep and none, held entirely in three
 * radio buttons. The query methods read the buttons afresh, so there is no second copy of the mode
 * to keep in step. A click on Continuous or Single, and any SetSelection, calls the data manager's
 * Interrupt.
 */
#include "runControl.h"

#include "dataManager.h"
#include "groupWidgets.h"
#include "mainframe.h"
#include "screenScale.h"

RunControl::RunControl(wxWindow* parent) : wxStaticBoxSizer(wxVERTICAL, parent, "") {
    rcPanelBox = GetStaticBox();
    rcPanelBox->SetLabel("Run Control");
    SetMinSize(wxSize(ScaledX(150), ScaledY(80)));

    // wxRB_GROUP starts a new group, which the next two buttons join.
    continuousButton = MakeRadioButton(rcPanelBox, "Continuous", wxRB_GROUP);
    singleButton = MakeRadioButton(rcPanelBox, "Single", 0);
    stopButton = MakeRadioButton(rcPanelBox, "Stop", 0);
    continuousButton->SetValue(true);

    for (wxRadioButton* button : {continuousButton, singleButton, stopButton}) {
        Add(button, 0, wxALL, ScaledX(2));
    }
    continuousButton->Bind(wxEVT_RADIOBUTTON, &RunControl::OnClick, this);
    singleButton->Bind(wxEVT_RADIOBUTTON, &RunControl::OnClick, this);
}

// Setups saves this number and uses it as an index into the buttons, so the order must not change.
int RunControl::GetSelection() {
    if (continuousButton->GetValue())
        return 0;
    if (singleButton->GetValue())
        return 1;
    return 2;
}

void RunControl::SetSelection(int selection) {
    // A number out of range leaves the buttons alone, but the interrupt below still happens.
    if (selection >= 0 && selection <= 2) {
        continuousButton->SetValue(selection == 0);
        singleButton->SetValue(selection == 1);
        stopButton->SetValue(selection == 2);
    }
    VantorFrame->dManager->Interrupt(false);
}

bool RunControl::isRunning() {
    return GetSelection() == 0;
}
bool RunControl::isSingle() {
    return GetSelection() == 1;
}
bool RunControl::isStopped() {
    return GetSelection() == 2;
}
bool RunControl::shouldSweep() {
    return isRunning() || isSingle();
}

void RunControl::OnClick(wxCommandEvent& event) {
    VantorFrame->dManager->Interrupt(false);
    event.Skip();
}

void RunControl::Startup() {
    for (wxRadioButton* button : {continuousButton, singleButton, stopButton})
        button->Enable();
}

void RunControl::Shutdown() {
    for (wxRadioButton* button : {continuousButton, singleButton, stopButton})
        button->Disable();
}
