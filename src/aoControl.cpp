#include "aoControl.h"

AoPanel::AoPanel(wxWindow* drawWindow) : wxStaticBoxSizer(wxVERTICAL, drawWindow, "") {
    aoBox = GetStaticBox();
    aoBox->SetLabel("Analog Outputs");
}
