// Widgets made the same way by several control groups.
#ifndef VANTOR_GROUP_WIDGETS_H
#define VANTOR_GROUP_WIDGETS_H

#include <wx/radiobut.h>
#include <wx/sizer.h>

/// A radio button of a control group: the window font scaled by 0.9, and it
/// never takes keyboard focus.
inline wxRadioButton* MakeRadioButton(wxWindow* parent, const wxString& label, long style = 0) {
    auto* button = new wxRadioButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style);
    button->SetFont(button->GetFont().Scaled(0.9f));
    button->SetCanFocus(false);
    return button;
}

/// The two outputs of an output box, one above the other, with a grey
/// separator between them: a plain panel of default size in (150, 150, 150).
void AddOutputPair(wxStaticBoxSizer* box, wxSizer* first, wxSizer* second);

#endif  // VANTOR_GROUP_WIDGETS_H
