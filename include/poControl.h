// The two pulse outputs P1 and P2.
#ifndef VANTOR_PO_CONTROL_H
#define VANTOR_PO_CONTROL_H

#include <wx/sizer.h>
#include <wx/statbox.h>

class PoPanel : public wxStaticBoxSizer {
public:
    explicit PoPanel(wxWindow* drawWindow);

    wxStaticBox* poBox;
};

#endif  // VANTOR_PO_CONTROL_H
