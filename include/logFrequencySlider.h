// The frequency groups of both output kinds: a log-scale slider, position
// 100 × log10(hertz), up to 25 kHz; the lowest frequency is the output's own.
#ifndef VANTOR_LOG_FREQUENCY_SLIDER_H
#define VANTOR_LOG_FREQUENCY_SLIDER_H

#include <wx/slider.h>

#include <algorithm>
#include <cmath>

#include "valueSlider.h"

/// The label text of a frequency: kilohertz above 999 Hz, hertz otherwise.
wxString FrequencyText(double hertz);
/// The slider step at or below 100 × log10(hertz) (toward zero), where a
/// value a rounding error short of a step counts as that step.
int FrequencyStep(double sliderVal_d);

template <class Label, class Owner>
class LogFrequencySlider : public ValueSliderGroup<Label, Owner> {
public:
    static constexpr double kHighestHertz = 25000.0;

    double GetValue() { return std::pow(10.0, sliderVal_d / 100); }
    /// Holds `freq` exactly (clamped to the output's range); the thumb goes
    /// to the step at or below it.
    void SetValue(double freq) {
        freq = std::clamp(freq, lowestHertz_, kHighestHertz);
        sliderVal_d = std::log10(freq) * 100;
        sliderVal = FrequencyStep(sliderVal_d);
        this->slider->SetValue(sliderVal);
    }
    void UpdateLabel() {
        this->valueLabel->label = FrequencyText(GetValue());
        this->PlaceLabel(this->valueLabel, 5 + 70 * this->Fraction(), 23, 20);
    }
    /// Takes a new slider position into the setting. A wheel step or a value
    /// set by assistive technology raises wxEVT_SCROLL_CHANGED, which ends a
    /// movement, before its only wxEVT_SLIDER, so both take it. The
    /// wxEVT_SLIDER after a release reports the thumb where the setting put it
    /// (at 439 after a drag to 440): no new value.
    void TakePosition() {
        if (this->slider->GetValue() != sliderVal)
            SetValue(std::pow(10.0, this->slider->GetValue() / 100.0));
    }
    void OnChange(wxCommandEvent& event) {
        TakePosition();
        UpdateLabel();
        event.Skip(true);
    }

    int sliderVal = 0;         ///< the slider position last set
    double sliderVal_d = 0.0;  ///< 100 × log10(hertz) of the setting, held exactly

protected:
    LogFrequencySlider(Owner* parent, double lowestHertz)
        : ValueSliderGroup<Label, Owner>(parent), lowestHertz_(lowestHertz) {}

private:
    double lowestHertz_;
};

#endif
