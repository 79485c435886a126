// What a user's click, release, typing or menu choice raises, sent to the
// same handlers: a loaded setup, and whatever else drives the window for the
// user, changes the controls only this way, so that the instrument holds
// what the window shows.
#ifndef VANTOR_CONTROL_ACTIONS_H
#define VANTOR_CONTROL_ACTIONS_H

#include <wx/string.h>

#include <optional>

class LevelShifterTab;
class MainFrame;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSlider;
class wxSpinCtrl;
class wxTextCtrl;
class wxToggleButton;
class wxWindow;

namespace ControlActions {

/// A command event of `type` with `value`, as the widget raises it.
void Send(wxWindow* widget, int type, int value);
void SwitchTo(wxToggleButton* button, bool on);
void Choose(wxRadioButton* button);
/// The thumb let go at `position`.
void Release(wxSlider* slider, int position);
void PickIndex(wxChoice* choice, int index);
void Pick(wxChoice* choice, const wxString& text);
void Tick(wxCheckBox* box, bool on);
/// The field's arrows or typing leave it at `value`.
void Spin(wxSpinCtrl* field, int value);
/// A number as a user types it: a full stop, every digit it needs to read back the same.
wxString Typed(double value);
/// Text typed into the field and entered.
void Enter(wxTextCtrl* field, const wxString& text);
/// A menu item chosen: a radio item goes on, a check item to `checked`.
void ChooseMenuItem(MainFrame& frame, int id, bool checked = true);
/// A tab dragged to `level` and let go.
void DragTab(MainFrame& frame, LevelShifterTab* tab, double level);

/// Opens or closes a feature's window as `open` says, through its menu item
/// and its own Close; `window` is the feature's pointer to it, which it
/// clears as it closes. Returns the window if it is open then.
template <class Window>
Window* OpenOrClose(MainFrame& frame, const std::optional<bool>& open, Window* const& window, int menuItem) {
    if (open == false && window)
        window->Close(true);
    if (open == true && !window)
        ChooseMenuItem(frame, menuItem);
    return window;
}

}  // namespace ControlActions

#endif  // VANTOR_CONTROL_ACTIONS_H
