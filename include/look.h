// Colours and widgets shared by every control group and the graph area.
#ifndef VANTOR_LOOK_H
#define VANTOR_LOOK_H

#include <wx/colour.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

/// Background of the graph area, the level strips and the message panel.
inline wxColour GraphBackground() {
    return wxColour(39, 39, 39);
}

/// Captions and value texts: black when enabled, the toolkit's disabled form
/// of black (153, 153, 153) otherwise.
inline wxColour CaptionColour(bool enabled) {
    wxColour black(0, 0, 0);
    return enabled ? black : black.MakeDisabled(255);
}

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

#endif  // VANTOR_LOOK_H
