/*
 * A toggle button whose label spells out its state: Toggle rewrites the label to match the current
 * value, while SetOn and SetOff set both without raising a toggle event.
 */
#include "onOffButton.h"

#include "screenScale.h"

OnOffButton::OnOffButton(wxWindow* parent, const wxString& title)
    : wxToggleButton(parent, wxID_ANY, title + " Off", wxDefaultPosition, wxDefaultSize, 0,
                     wxDefaultValidator, "check"),
      title(title) {
    SetMinSize(wxSize(ScaledX(100), ScaledY(23)));
    SetCanFocus(false);
}

void OnOffButton::Toggle() {
    SetLabel(title + (GetValue() ? " On" : " Off"));
}

void OnOffButton::SetOn() {
    SetLabel(title + " On");
    SetValue(true);
}

void OnOffButton::SetOff() {
    SetLabel(title + " Off");
    SetValue(false);
}
