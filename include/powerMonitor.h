// The USB power gauge and the instrument's power state.
#ifndef VANTOR_POWER_MONITOR_H
#define VANTOR_POWER_MONITOR_H

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "VantorAPI.h"

/// Polls the instrument's power state and draw every 16 ms for the life of
/// the window, and reacts to sleep, faults, waking and loss.
class PowerMonitor : public wxStaticBoxSizer {
public:
    explicit PowerMonitor(wxWindow* parent);
    ~PowerMonitor() override;

    void ActivateRenderLoop(bool on);
    /// One poll: one state read and one power read.
    void OnTimer(wxTimerEvent& event);
    /// Smooths a power reading into the gauge and shows it; a failed or
    /// negative reading empties the gauge.
    void ShowUsage(ErrorType status, double usage);

    bool render_loop_on = false;
    /// The smoothed draw in percent of 2.5 W; the gauge shows its integer part.
    double smoothedUsage = 0.0;
    PowerState lastPowerState = NOT_CONNECTED;
    PowerState thisPowerState = NOT_CONNECTED;
    /// Set once a failed read has had the acquisition thread look at the
    /// connection; MainFrame::Shutdown, which ends the connection, clears it.
    bool lossReported = false;
    wxStaticBox* pmPanelBox;
    wxTimer* refreshTimer;
    wxGauge* pmUsage;
    wxStaticText* pmStatus;       ///< the power line
    wxStaticText* pmStatusScope;  ///< the state line
    wxString powerStates[4];

private:
    void ShowState(ErrorType status);
    void ReactToStateChange();
};

#endif  // VANTOR_POWER_MONITOR_H
