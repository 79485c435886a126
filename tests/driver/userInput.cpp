/*
 * Imitates user actions by changing a widget's state in code and then sending the matching event
 * by hand. A disabled widget is refused before anything changes. State is set before the event, so
 * a handler that reads the widget sees what the user would see. ProcessEvent runs the handlers
 * before it returns, so a test can check their effects at once. A true result means the event was
 * sent, not that a handler took it.
 */
#include "userInput.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

namespace {

/// The command event a click raises, sent to the widget's handlers.
void Send(wxWindow* widget, wxEventType type, int value) {
    wxCommandEvent event(type, widget->GetId());
    event.SetEventObject(widget);
    event.SetInt(value);
    widget->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

bool Click(wxToggleButton* button) {
    if (!button->IsEnabled())
        return false;
    // SetValue raises no event in wx, so the handlers run once, from the Send that follows.
    button->SetValue(!button->GetValue());
    Send(button, wxEVT_TOGGLEBUTTON, button->GetValue());
    return true;
}

bool Click(wxRadioButton* button) {
    if (!button->IsEnabled())
        return false;
    button->SetValue(true);
    Send(button, wxEVT_RADIOBUTTON, 1);
    return true;
}

bool Click(wxButton* button) {
    if (!button->IsEnabled())
        return false;
    Send(button, wxEVT_BUTTON, 0);
    return true;
}

bool Click(wxCheckBox* box) {
    if (!box->IsEnabled())
        return false;
    box->SetValue(!box->GetValue());
    Send(box, wxEVT_CHECKBOX, box->GetValue());
    return true;
}

bool Choose(wxChoice* choice, int item) {
    // The count is unsigned; without the cast a negative item would be compared as a huge number.
    // With three entries, 0 to 2 pass.
    if (!choice->IsEnabled() || item < 0 || item >= static_cast<int>(choice->GetCount()))
        return false;
    choice->SetSelection(item);
    Send(choice, wxEVT_CHOICE, item);
    return true;
}

bool Type(wxSpinCtrl* spin, int value) {
    if (!spin->IsEnabled())
        return false;
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    // Read back from the control, which holds the value to its range: with a maximum of 100,
    // typing 250 reports 100.
    event.SetPosition(spin->GetValue());
    spin->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool Type(wxSpinCtrlDouble* spin, double value) {
    if (!spin->IsEnabled())
        return false;
    spin->SetValue(value);
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), spin->GetValue());
    event.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool RightClick(wxWindow* window) {
    if (!window->IsEnabled())
        return false;
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetEventObject(window);
    up.SetId(window->GetId());
    up.SetPosition(wxPoint(2, 2));
    window->GetEventHandler()->ProcessEvent(up);
    return true;
}

bool ChooseMenuItem(wxFrame* frame, int id) {
    const wxMenuBar* bar = frame->GetMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
    if (!item || !item->IsEnabled())
        return false;
    // Radio items must be tested first because IsCheckable is true for them too, and the flip
    // below would uncheck one already chosen.
    if (item->IsRadio())
        item->Check(true);
    else if (item->IsCheckable())
        item->Check(!item->IsChecked());
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetInt(item->IsCheckable() && item->IsChecked() ? 1 : 0);
    frame->GetEventHandler()->ProcessEvent(command);
    return true;
}

bool RunMenu(wxFrame* frame, int id) {
    const wxMenuBar* bar = frame->GetMenuBar();
    const wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
    // Only a disabled item stops the command. An id absent from the menu bar is still sent, unlike
    // in ChooseMenuItem, and no check mark changes here.
    if (item && !item->IsEnabled())
        return false;
    wxCommandEvent command(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(command);
    return true;
}
