// The trigger: on/off, source channel and edge.
#ifndef VANTOR_TRIGGER_CONTROL_H
#define VANTOR_TRIGGER_CONTROL_H

#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "VantorAPI.h"

class OnOffButton;

class TriggerControl : public wxStaticBoxSizer {
public:
    explicit TriggerControl(wxWindow* parent);

    /// A device has been opened: the trigger goes off, source 1, rising edge,
    /// level 0 and a delay of one time division.
    void Startup();
    void Shutdown();
    /// Enables the on/off button only.
    void Enable();
    /// Switches the trigger off and disables its on/off button.
    void Disable();
    void TurnOn();
    void TurnOff();
    bool IsOn();
    /// 1 to 4 for the selected source button, 0 when none is selected.
    int GetSelectedSource();
    TriggerEdge GetSelectedEdge();
    /// Leaves no source button selected.
    void DeselectSource();

    void OnToggle(wxCommandEvent& event);
    void OnClick(wxCommandEvent& event);

    wxStaticBox* pmPanelBox;
    wxRadioButton* chButtons[4];
    wxRadioButton* ch1button;
    wxRadioButton* ch2button;
    wxRadioButton* ch3button;
    wxRadioButton* ch4button;
    wxRadioButton* risingEdgeButton;
    wxRadioButton* fallingEdgeButton;
    OnOffButton* ooButton;

private:
    /// Never shown: GTK cannot clear a radio group, so "no source" is this
    /// button of the group being selected.
    wxRadioButton* noSourceButton;

    void SendEdgeAndSource();
};

#endif  // VANTOR_TRIGGER_CONTROL_H
