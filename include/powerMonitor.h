// The USB power gauge and the instrument's power state.
#ifndef VANTOR_POWER_MONITOR_H
#define VANTOR_POWER_MONITOR_H

#include <wx/sizer.h>
#include <wx/statbox.h>

class PowerMonitor : public wxStaticBoxSizer {
public:
    explicit PowerMonitor(wxWindow* parent);

    wxStaticBox* pmPanelBox;
};

#endif  // VANTOR_POWER_MONITOR_H
