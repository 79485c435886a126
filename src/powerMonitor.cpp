#include "powerMonitor.h"

#include "screenScale.h"

PowerMonitor::PowerMonitor(wxWindow* parent) : wxStaticBoxSizer(wxVERTICAL, parent, "") {
    pmPanelBox = GetStaticBox();
    pmPanelBox->SetLabel("Power");
    SetMinSize(wxSize(ScaledX(150), ScaledY(80)));
}
