// Events sent to the real widgets as the toolkit sends them for a user's
// mouse: a toggle, a radio click. Sliders are moved through sliderEvents.h.
#ifndef VANTOR_WIDGET_EVENTS_H
#define VANTOR_WIDGET_EVENTS_H

#include <wx/radiobut.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

#include "guiDriver.h"
#include "mainframe.h"
#include "runControl.h"

/// A click on a toggle button: its state flips, then wxEVT_TOGGLEBUTTON.
inline void ClickToggle(wxToggleButton* button) {
    button->SetValue(!button->GetValue());
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetInt(button->GetValue());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

/// A click on a radio button: it becomes selected, then wxEVT_RADIOBUTTON.
inline void ClickRadio(wxRadioButton* button) {
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetInt(1);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

/// The argument lists of the recorded calls with this name, in order.
inline std::vector<std::string> ArgsOf(const std::string& name) {
    std::vector<std::string> args;
    for (const vantor_sim::Call& call : CallsNamed(name))
        args.push_back(call.args);
    return args;
}

/// The instrument drops off the bus during a sweep and is plugged in again:
/// the window goes through Shutdown and, once reconnected, Startup. Sweeps
/// must be running when it is called.
inline bool Reconnect() {
    if (vantor_sim::command("comm-error") != "ok")
        return false;
    if (!PumpUntil(
            [] { return Vantor.load() == nullptr && !VantorFrame->rcPanel->continuousButton->IsEnabled(); }))
        return false;
    return vantor_sim::command("plug") == "ok" && WaitConnected();
}

#endif  // VANTOR_WIDGET_EVENTS_H
