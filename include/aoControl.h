// The two analog outputs A1 and A2, and their amplitude and frequency slider
// groups.
#ifndef VANTOR_AO_CONTROL_H
#define VANTOR_AO_CONTROL_H

#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "logFrequencySlider.h"
#include "valueSlider.h"

class AoControl;
class OnOffButton;

class AmpLabel : public ValueLabel {
public:
    AmpLabel(wxWindow* drawWindow, wxSlider* parentSlider);
};

/// Amplitude in volts: the slider position / 4, 0.5 V to 4.75 V.
class AmpSlider : public ValueSliderGroup<AmpLabel, AoControl> {
public:
    AmpSlider(wxWindow* drawWindow, AoControl* parent);

    double GetValue();
    /// Moves the slider to trunc(value × 4), clamped to its range.
    void SetValue(double value);
    void UpdateLabel();
    void OnZoomChange(wxCommandEvent& event);
    void OnMouseRelease(wxCommandEvent& event);
    void OnRightClick(wxMouseEvent& event);
    /// What a typed entry of `value` does.
    void EnterValue(double value);

private:
    void Send();
};

class FreqLabel : public ValueLabel {
public:
    FreqLabel(wxWindow* drawWindow, wxSlider* parentSlider);
};

/// Frequency on a log scale, 0.1 Hz to 25 kHz.
class FreqSlider : public LogFrequencySlider<FreqLabel, AoControl> {
public:
    FreqSlider(wxWindow* drawWindow, AoControl* parent);

    void OnMouseRelease(wxCommandEvent& event);
    void OnRightClick(wxMouseEvent& event);
    /// What a typed entry of `value` does.
    void EnterValue(double value);

private:
    void Send();
};

/// One analog output: on/off, frequency, amplitude, wave shape and polarity.
class AoControl : public wxBoxSizer {
public:
    AoControl(wxStaticBox* drawWindow, const wxString& title, int chID);

    /// Defaults (1 Hz, 1 V, sine, unipolar), output off, button enabled.
    void Startup();
    void Shutdown();
    void Enable();
    void Disable();
    void TurnOn();
    void TurnOff();
    void OnToggle(wxCommandEvent& event);
    void OnWavePush(wxCommandEvent& event);
    void OnUniPush(wxCommandEvent& event);

    int chID;  ///< 0 for A1, 1 for A2; the device's channel is chID + 1
    OnOffButton* ooButton;
    FreqSlider* fSlider;
    AmpSlider* aSlider;
    wxRadioButton* sinButton;
    wxRadioButton* triButton;
    wxRadioButton* uniButton;
    wxRadioButton* biButton;

private:
    void EnableRadioButtons(bool enabled);
};

/// The "Analog Outputs" box.
class AoPanel : public wxStaticBoxSizer {
public:
    explicit AoPanel(wxWindow* drawWindow);

    /// Starts both outputs and sends each one's frequency, amplitude,
    /// polarity and wave shape.
    void Startup();
    void Shutdown();
    /// Re-places the value labels after the layout changed.
    void Update();

    AoControl* aoControls[2];
    wxStaticBox* aoBox;
};

#endif  // VANTOR_AO_CONTROL_H
