// The two pulse outputs P1 and P2, their duty and frequency slider groups, and
// the timer that sends both outputs' settings together.
#ifndef VANTOR_PO_CONTROL_H
#define VANTOR_PO_CONTROL_H

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/timer.h>

#include "logFrequencySlider.h"
#include "valueSlider.h"

class OnOffButton;
class PoControl;

class DutyLabel : public ValueLabel {
public:
    DutyLabel(wxWindow* drawWindow, wxSlider* parentSlider);
};

/// Duty in percent: the slider position, 1 to 99. The end of every movement
/// (drag, click on the track, wheel, assistive technology) and a typed entry
/// mark it for sending.
class DutySlider : public ValueSliderGroup<DutyLabel, PoControl> {
public:
    DutySlider(wxWindow* drawWindow, PoControl* parent);

    /// Moves the slider to trunc(percent), clamped to 1 to 99.
    void SetValue(double percent);
    void UpdateLabel();
    void OnChange(wxCommandEvent& event);
    void OnMouseRelease(wxCommandEvent& event);
    void OnRightClick(wxMouseEvent& event);
    /// What a typed entry of `value` does.
    void EnterValue(double value);
};

class PulseFreqLabel : public ValueLabel {
public:
    PulseFreqLabel(wxWindow* drawWindow, wxSlider* parentSlider);
};

/// Frequency on a log scale, 1 Hz to 25 kHz.
class PulseFreqSlider : public LogFrequencySlider<PulseFreqLabel, PoControl> {
public:
    PulseFreqSlider(wxWindow* drawWindow, PoControl* parent);

    void OnMouseRelease(wxCommandEvent& event);
    void OnRightClick(wxMouseEvent& event);
    /// What a typed entry of `value` does.
    void EnterValue(double value);
};

/// One pulse output: on/off, frequency and duty.
class PoControl : public wxBoxSizer {
public:
    PoControl(wxStaticBox* drawWindow, const wxString& title, int chID);

    /// Defaults (1 Hz, 50 %) marked for sending, output off, button enabled.
    void Startup();
    void Shutdown();
    void Enable();
    void Disable();
    void TurnOn();
    void TurnOff();
    void OnToggle(wxCommandEvent& event);

    int chID;  ///< 0 for P1, 1 for P2; the device's channel is chID + 1
    OnOffButton* ooButton;
    PulseFreqSlider* pfSlider;
    DutySlider* dSlider;
};

/// The "Pulse Outputs" box. The device sets frequencies and duties only for
/// both outputs at once, so changes are marked and a 100 ms timer sends them.
class PoPanel : public wxStaticBoxSizer {
public:
    explicit PoPanel(wxWindow* drawWindow);
    ~PoPanel() override;

    void Startup();
    void Shutdown();
    /// Re-places the value labels after the layout changed.
    void Update();
    void ActivateUpdateLoop(bool on);
    /// Sends what is marked: duties, then frequencies followed by duties.
    void OnTimer(wxTimerEvent& event);

    PoControl* poControls[2];
    wxStaticBox* poBox;
    bool updateLoopOn = false;
    bool dutyNeedsUpdate = false;
    bool freqNeedsUpdate = false;
    wxTimer* updateTimer;

private:
    void SendDuties();
};

#endif  // VANTOR_PO_CONTROL_H
