#include "poControl.h"

PoPanel::PoPanel(wxWindow* drawWindow) : wxStaticBoxSizer(wxVERTICAL, drawWindow, "") {
    poBox = GetStaticBox();
    poBox->SetLabel("Pulse Outputs");
}
