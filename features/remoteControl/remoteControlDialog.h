// The Remote Control window: on or off, where it listens, the client
// connected, and why it could not listen.
#ifndef VANTOR_REMOTE_CONTROL_DIALOG_H
#define VANTOR_REMOTE_CONTROL_DIALOG_H

#include <wx/dialog.h>

#include <functional>

class RemoteControl;
class wxCheckBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class RemoteControlDialog : public wxDialog {
public:
    /// `closed` runs as the window goes.
    RemoteControlDialog(wxWindow* parent, RemoteControl& remote, std::function<void()> closed);
    ~RemoteControlDialog() override;

    /// Follows the server: the switch, the fields and the status lines.
    void ShowState();
    /// The feature is going before this window's deferred destruction: it
    /// no longer calls back into it.
    void LetGo();

    wxCheckBox* onBox;
    wxTextCtrl* addressField;
    /// 0 for any free port the system picks.
    wxSpinCtrl* portField;
    wxStaticText* statusLine;
    wxStaticText* clientLine;
    /// Shown while the address given reaches beyond this machine.
    wxStaticText* exposureWarning;

private:
    void OnSwitch(wxCommandEvent& event);
    void OnAddressTyped(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void ShowExposure();

    RemoteControl& remote_;
    std::function<void()> closed_;
};

#endif  // VANTOR_REMOTE_CONTROL_DIALOG_H
