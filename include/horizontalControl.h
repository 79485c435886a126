// Time base and display mode.
#ifndef VANTOR_HORIZONTAL_CONTROL_H
#define VANTOR_HORIZONTAL_CONTROL_H

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <atomic>

#include "valueSlider.h"

class HorizontalControl;

/// The time base's floating value label.
class TimeLabel : public ValueLabel {
public:
    TimeLabel(wxWindow* drawWindow, wxSlider* parentSlider);
};

/// The time-base slider group: 17 steps from 2 s to 10 μs per division.
class TimeSlider : public ValueSliderGroup<TimeLabel, HorizontalControl> {
public:
    static constexpr int numSteps = 17;
    /// Microseconds per division at each index.
    static const int uSecDiv[numSteps];
    /// Samples per division at each index.
    static const int sampDiv[numSteps];

    TimeSlider(wxWindow* drawWindow, HorizontalControl* parent);

    /// The time-base index 0 to 16 (not the slider position).
    int GetValue();
    /// Snaps the slider to a step and brings index, caption, value text,
    /// samples per division and the label's place into line with it.
    void UpdateLabel();
    void OnZoomChange(wxCommandEvent& event);
    void OnMouseRelease(wxCommandEvent& event);

    int val = 0;

private:
    wxString ValueText() const;
};

class HorizontalControl : public wxStaticBoxSizer {
public:
    explicit HorizontalControl(wxWindow* parent);

    void Startup();
    void Shutdown();
    /// Places the X and Y captions beside their pickers and the time label
    /// beside its thumb; run on every layout pass.
    void Update();
    void OnRadioClick(wxCommandEvent& event);
    /// Rebuilds both pickers from the channels that are on, and the traces
    /// the features offer after them.
    void UpdateChoices();
    /// Channel (1 to 4) drawn along X or Y; 0 unless "X vs Y" is selected and
    /// the picker shows a channel.
    int GetXData();
    int GetYData();
    /// What the X or Y picker shows, an input or a trace a feature offers;
    /// empty unless "X vs Y" is selected.
    wxString GetXPick();
    wxString GetYPick();

    TimeSlider* tSlider;
    wxRadioButton* ytButton;
    wxRadioButton* xyButton;
    wxStaticText* xChoiceLabel;
    wxStaticText* yChoiceLabel;
    wxArrayString xyChoices;
    wxChoice* xDataChoice;
    wxChoice* yDataChoice;
    /// Samples per division of the current time base; read by the acquisition thread.
    std::atomic<int> sampsPerDiv{TimeSlider::sampDiv[0]};

private:
    int ChannelOf(wxChoice* choice);
    void SetXYPickersEnabled(bool enabled);
    static void Reselect(wxChoice* choice, int channel, const wxArrayString& names);
    /// A trace a feature offered stays picked while it is offered; gone, the
    /// picker falls back as for an input gone.
    void ReselectTrace(wxChoice* choice, int channel, const wxString& pick);
};

#endif  // VANTOR_HORIZONTAL_CONTROL_H
