#include "powerMonitor.h"

#include <algorithm>

#include "dataManager.h"
#include "mainframe.h"
#include "screenScale.h"

namespace {

constexpr int kPollIntervalMs = 16;
constexpr double kFullScaleWatts = 2.5;

const char* const kAsleep = "Vantor is asleep   ( -_-)";
const char* const kShorted = "Vantor detected a power fault   ( O_O') !!";
const char* const kOvercurrent = "Vantor went overcurrent   ( O_O') !!";

// The poll runs 60 times a second for the life of the window: setting an
// unchanged text would still make GTK queue a resize and a redraw.
bool SetTextIfChanged(wxStaticText* text, const wxString& value) {
    if (text->GetLabel() == value)
        return false;
    text->SetLabel(value);
    return true;
}

wxStaticText* MakeStatusText(wxWindow* parent, const wxString& text) {
    auto* status = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition,
                                    wxSize(ScaledX(120), ScaledY(20)), wxST_NO_AUTORESIZE);
    status->SetFont(status->GetFont().Scaled(0.9f));
    status->SetDoubleBuffered(true);
    return status;
}

bool IsOffOrFault(PowerState state) {
    return state == POWER_OFF || state == SHORTED || state == OVERCURRENT;
}

}  // namespace

PowerMonitor::PowerMonitor(wxWindow* parent) : wxStaticBoxSizer(wxVERTICAL, parent, "") {
    pmPanelBox = GetStaticBox();
    pmPanelBox->SetDoubleBuffered(true);
    pmPanelBox->SetLabel("Power");
    SetMinSize(wxSize(ScaledX(150), ScaledY(80)));

    powerStates[0] = "Power is Off";
    powerStates[1] = "Power is On";
    powerStates[2] = "Power is Off";
    powerStates[3] = "Power is Off";

    pmUsage = new wxGauge(pmPanelBox, wxID_ANY, 100, wxDefaultPosition, wxSize(ScaledX(120), ScaledY(20)),
                          wxGA_SMOOTH);
    pmStatus = MakeStatusText(pmPanelBox, "USB Power:");
    pmStatusScope = MakeStatusText(pmPanelBox, powerStates[0]);

    Add(pmStatusScope, 0, wxALIGN_CENTER, 0);
    Add(pmUsage, 0, wxALIGN_CENTER, 0);
    Add(pmStatus, 0, wxALIGN_CENTER, 0);
    pmUsage->SetValue(0);

    refreshTimer = new wxTimer(pmPanelBox);
}

PowerMonitor::~PowerMonitor() {
    delete refreshTimer;
}

void PowerMonitor::ActivateRenderLoop(bool on) {
    if (on && !render_loop_on) {
        pmPanelBox->Bind(wxEVT_TIMER, &PowerMonitor::OnTimer, this);
        render_loop_on = true;
        refreshTimer->Start(kPollIntervalMs, wxTIMER_CONTINUOUS);
    } else if (!on && render_loop_on) {
        refreshTimer->Stop();
        pmPanelBox->Unbind(wxEVT_TIMER, &PowerMonitor::OnTimer, this);
        render_loop_on = false;
    }
}

void PowerMonitor::OnTimer(wxTimerEvent&) {
    if (!render_loop_on)
        return;
    lastPowerState = thisPowerState;
    ShowState(Vantor_get_power_state(Vantor, &thisPowerState));
    ReactToStateChange();

    double usage = 0.0;
    const ErrorType status = Vantor_get_power_usage(Vantor, &usage);
    ShowUsage(status, usage);
}

void PowerMonitor::ShowState(ErrorType status) {
    if (status != SUCCESS) {
        SetTextIfChanged(pmStatusScope, "Not Connected");
        if (IsOffOrFault(lastPowerState)) {
            VantorFrame->Shutdown();
        } else if (status == COMM_ERROR && !lossReported) {
            // Nothing else may be asking the instrument anything (stopped, no
            // input on, outputs only): the acquisition thread's request finds
            // the loss, disconnects and reconnects. Asked once per connection,
            // not only after a read of "on": a loss before the first read of a
            // new connection was otherwise never noticed.
            lossReported = true;
            VantorFrame->dManager->MakeRequest();
        }
        return;
    }
    switch (thisPowerState) {
        case NOT_CONNECTED:
            SetTextIfChanged(pmStatusScope, "Not Connected");
            break;
        case POWER_ON:
        case POWER_OFF:
        case SHORTED:
        case OVERCURRENT:
            SetTextIfChanged(pmStatusScope, powerStates[thisPowerState]);
            break;
        default:
            break;
    }
}

void PowerMonitor::ReactToStateChange() {
    MessagePanel* messages = VantorFrame->mPanel;
    if (thisPowerState == POWER_ON && lastPowerState == POWER_OFF) {
        messages->ClearMessage();
        VantorFrame->dManager->MakeRequest();
        return;
    }
    if (thisPowerState == POWER_ON)
        return;
    // The acquisition thread clears the panel when the instrument opens; if
    // that queued clear runs after the poll that saw a sleeping instrument,
    // the sleep message is put back rather than lost.
    if (thisPowerState == lastPowerState && messages->IsShown())
        return;
    switch (thisPowerState) {
        case POWER_OFF:
            messages->SetMessage(kAsleep, -1);
            break;
        case SHORTED:
            messages->SetMessage(kShorted, -1);
            break;
        case OVERCURRENT:
            messages->SetMessage(kOvercurrent, -1);
            break;
        default:
            break;
    }
}

void PowerMonitor::ShowUsage(ErrorType status, double usage) {
    if (status != SUCCESS || usage < 0) {
        smoothedUsage = 0.0;
        bool changed = pmUsage->GetValue() != 0;
        if (changed)
            pmUsage->SetValue(0);
        changed |= SetTextIfChanged(pmStatus, "No USB Power");
        if (changed)
            pmPanelBox->Refresh();
        return;
    }
    // The smoothing runs on the exact reading: taken back from the integer
    // gauge, each tick would lose up to a percent and a steady draw would
    // settle several percent low.
    smoothedUsage = smoothedUsage * 0.8 + usage * 20 / kFullScaleWatts;
    // A port that gives more than 2.5 W fills the gauge rather than failing
    // the gauge's range check.
    const int shown = static_cast<int>(std::min(smoothedUsage, double(pmUsage->GetRange())));
    bool changed = shown != pmUsage->GetValue();
    if (changed)
        pmUsage->SetValue(shown);
    changed |= SetTextIfChanged(
        pmStatus, wxString::Format("USB Power: %1.2f W", smoothedUsage / 100 * kFullScaleWatts));
    if (changed)
        pmPanelBox->Refresh();
}
