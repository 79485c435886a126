// The on/off switch of every switchable control group.
#ifndef VANTOR_ON_OFF_BUTTON_H
#define VANTOR_ON_OFF_BUTTON_H

#include <wx/string.h>
#include <wx/tglbtn.h>

/// A toggle button whose caption is the group's title followed by " On" or
/// " Off". Pressed means on; the owner does the switching.
class OnOffButton : public wxToggleButton {
public:
    OnOffButton(wxWindow* parent, const wxString& title);

    /// Brings the caption into line with the pressed state; never changes it.
    void Toggle();
    /// Caption and state to on (or off) without sending an event.
    void SetOn();
    void SetOff();

    wxString title;
};

/// What a switchable group's OnToggle does: the button's caption follows the
/// state the click gave it, then the group switches on or off to match.
template <class Group>
void FollowToggle(OnOffButton* button, Group& group) {
    button->Toggle();
    if (button->GetValue())
        group.TurnOn();
    else
        group.TurnOff();
}

#endif  // VANTOR_ON_OFF_BUTTON_H
