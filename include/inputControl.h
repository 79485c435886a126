// One input channel of the oscilloscope: its switch and its display scale.
#ifndef VANTOR_INPUT_CONTROL_H
#define VANTOR_INPUT_CONTROL_H

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/string.h>

class OnOffButton;

class InputControl : public wxStaticBoxSizer, public wxEvtHandler {
public:
    InputControl(wxWindow* parent, const wxString& title, int chID, wxColour colour);

    /// A device has been opened: channel 1 comes on, channels 2 to 4 go off.
    void Startup();
    /// No device: the channel is switched off and the group disabled.
    void Shutdown();
    void Enable();
    void Disable();
    void TurnOn();
    void TurnOff();
    void OnToggle(wxCommandEvent& event);

    int chID;
    wxColour chColor;
    wxColour chColorDim;
    OnOffButton* ooButton;
    double mVdiv = 2000.0;  ///< millivolts per division on screen
    double mVmid = 0.0;     ///< millivolts on the canvas's centre line
};

#endif  // VANTOR_INPUT_CONTROL_H
