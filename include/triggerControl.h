// The trigger: on/off, source channel and edge.
#ifndef VANTOR_TRIGGER_CONTROL_H
#define VANTOR_TRIGGER_CONTROL_H

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

class OnOffButton;

class TriggerControl : public wxStaticBoxSizer {
public:
    explicit TriggerControl(wxWindow* parent);

    /// A device has been opened: the trigger goes off, source 1, rising edge,
    /// level 0 and a delay of one time division.
    void Startup();
    void Shutdown();
    void Enable();
    void Disable();
    void TurnOff();
    bool IsOn();

    wxStaticBox* pmPanelBox;
    OnOffButton* ooButton;
};

#endif  // VANTOR_TRIGGER_CONTROL_H
