/*
 * Plays the user and the toolkit by delivering events straight to the handlers, which have run by
 * the time a helper returns. Buttons get their new state first, because SetValue sends no event
 * and a handler may read the state. The last two functions pick calls out of the simulator's log
 * in the order they were made.
 */
#include "outputTestSupport.h"

#include <wx/stattext.h>

int wxExpectModal<wxTextEntryDialog>::OnInvoked(wxTextEntryDialog* dialog) const {
    if (shown) {
        shown->invoked = true;
        shown->caption = dialog->GetTitle();
        shown->defaultText = dialog->GetValue();
        shown->size = dialog->GetSize();
        // Cleared so that an EntryShown used for a second dialog does not gather the lines of
        // both.
        shown->message.clear();
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                if (!shown->message.empty())
                    shown->message += "\n";
                shown->message += text->GetLabel();
            }
        }
    }
    // Typed only after the default text has been recorded above; a cancelled dialog keeps its
    // text.
    if (id == wxID_OK)
        dialog->SetValue(answer);
    return id;
}

void RightClick(wxWindow* window) {
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetEventObject(window);
    up.SetId(window->GetId());
    up.SetPosition(wxPoint(2, 2));
    window->GetEventHandler()->ProcessEvent(up);
}

void Press(wxToggleButton* button) {
    button->SetValue(!button->GetValue());
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetInt(button->GetValue());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void Select(wxRadioButton* button) {
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetInt(1);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void HoldTimer(wxTimer* timer) {
    timer->Stop();
}

// Works on a held timer too, as stopping it leaves its owner in place.
void Tick(wxTimer* timer) {
    wxTimerEvent event(*timer);
    timer->GetOwner()->ProcessEvent(event);
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const vantor_sim::Call& call : vantor_sim::callLog()) {
        if (call.name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call.text());
    }
    return found;
}

std::vector<vantor_sim::Call> AfterFirstOpen(const std::vector<vantor_sim::Call>& calls) {
    std::vector<vantor_sim::Call> after;
    bool opened = false;
    for (const vantor_sim::Call& call : calls) {
        // Tested before the flag is set, so the opening call itself is left out. Failed opens
        // before it do not count, while later opens are kept.
        if (opened)
            after.push_back(call);
        if (call.name == "Vantor_open" && call.status == 0)
            opened = true;
    }
    return after;
}
