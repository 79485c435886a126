// The two analog outputs A1 and A2.
#ifndef VANTOR_AO_CONTROL_H
#define VANTOR_AO_CONTROL_H

#include <wx/sizer.h>
#include <wx/statbox.h>

class AoPanel : public wxStaticBoxSizer {
public:
    explicit AoPanel(wxWindow* drawWindow);

    wxStaticBox* aoBox;
};

#endif  // VANTOR_AO_CONTROL_H
