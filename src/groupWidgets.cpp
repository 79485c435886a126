/*
 * Adds two sizers to a static box with a grey panel between them as separator; the sizers share
 * spare room equally and the separator takes none.
 */
#include "groupWidgets.h"

#include <wx/panel.h>
#include <wx/statbox.h>

#include "screenScale.h"

void AddOutputPair(wxStaticBoxSizer* box, wxSizer* first, wxSizer* second) {
    auto* separator = new wxPanel(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxNO_BORDER);
    separator->SetBackgroundColour(wxColour(150, 150, 150));
    box->Add(first, 1, wxLEFT, ScaledX(8));
    box->Add(separator, 0, wxEXPAND | wxALL, ScaledX(10));
    box->Add(second, 1, wxLEFT | wxBOTTOM, ScaledX(8));
}
