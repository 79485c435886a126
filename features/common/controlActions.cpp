/*
 * Sets a control's state and then raises the matching event by hand, since the wxWidgets setters
 * used here do not raise it. ProcessEvent is synchronous, so the handlers have run when a call
 * returns. Toggles, radio buttons, choices, ticks and spins already at the wanted value send
 * nothing, while Release and Enter send their event regardless.
 */
#include "controlActions.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <charconv>

#include "VantorGraph.h"
#include "dataManager.h"
#include "levelShifter.h"
#include "mainframe.h"

namespace ControlActions {

void Send(wxWindow* widget, int type, int value) {
    wxCommandEvent event(type, widget->GetId());
    event.SetEventObject(widget);
    event.SetInt(value);
    widget->GetEventHandler()->ProcessEvent(event);
}

void SwitchTo(wxToggleButton* button, bool on) {
    if (button->GetValue() == on)
        return;
    button->SetValue(on);
    Send(button, wxEVT_TOGGLEBUTTON, on);
}

void Choose(wxRadioButton* button) {
    if (button->GetValue())
        return;
    button->SetValue(true);
    Send(button, wxEVT_RADIOBUTTON, 1);
}

// Sends the closing scroll event alone, without the tracking events of a real drag.
void Release(wxSlider* slider, int position) {
    slider->SetValue(position);
    wxScrollEvent release(wxEVT_SCROLL_CHANGED, slider->GetId(), position,
                          slider->GetWindowStyle() & wxSL_VERTICAL ? wxVERTICAL : wxHORIZONTAL);
    release.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(release);
}

void PickIndex(wxChoice* choice, int index) {
    if (index == wxNOT_FOUND || index == choice->GetSelection())
        return;
    choice->SetSelection(index);
    Send(choice, wxEVT_CHOICE, index);
}

// The match is case-sensitive. A text not in the list gives wxNOT_FOUND, which PickIndex ignores,
// so the selection stays.
void Pick(wxChoice* choice, const wxString& text) {
    PickIndex(choice, choice->FindString(text, true));
}

void Tick(wxCheckBox* box, bool on) {
    if (box->GetValue() == on)
        return;
    box->SetValue(on);
    Send(box, wxEVT_CHECKBOX, on);
}

void Spin(wxSpinCtrl* field, int value) {
    if (field->GetValue() == value)
        return;
    field->SetValue(value);
    wxSpinEvent spin(wxEVT_SPINCTRL, field->GetId());
    spin.SetEventObject(field);
    spin.SetPosition(value);
    field->GetEventHandler()->ProcessEvent(spin);
}

// Without a precision, to_chars writes the shortest digits that read back as the same double,
// whatever the locale: 0.1 gives "0.1". That form fits easily in 64 characters, so the error code
// is not looked at.
wxString Typed(double value) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return wxString::FromAscii(digits, static_cast<size_t>(end - digits));
}

void Enter(wxTextCtrl* field, const wxString& text) {
    // ChangeValue, unlike SetValue, raises no wxEVT_TEXT, so handlers see the enter event alone.
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(text);
    field->GetEventHandler()->ProcessEvent(enter);
}

void ChooseMenuItem(MainFrame& frame, int id, bool checked) {
    wxMenuItem* item = frame.GetMenuBar()->FindItem(id);
    if (!item)
        return;
    if (item->IsCheckable()) {
        if (item->IsChecked() == checked)
            return;
        // ProcessEvent does not toggle the item as a click would, so it is checked first, for
        // handlers that read its state.
        item->Check(checked);
    }
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetInt(checked ? 1 : 0);
    frame.GetEventHandler()->ProcessEvent(command);
}

// An unchanged level returns before any repaint or interruption.
void DragTab(MainFrame& frame, LevelShifterTab* tab, double level) {
    if (tab->level == level)
        return;
    tab->SetLevel(level);
    frame.leftShifterPanel->Refresh();
    frame.rightShifterPanel->Refresh();
    frame.graphPanel->Refresh();
    frame.dManager->Interrupt();
}

}  // namespace ControlActions
