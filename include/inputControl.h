// One input channel of the oscilloscope: its switch, its sensitivity and the
// picture of where its visible window lies in the input range.
#ifndef VANTOR_INPUT_CONTROL_H
#define VANTOR_INPUT_CONTROL_H

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/string.h>

#include "valueSlider.h"

class InputControl;
class OnOffButton;

/// The sensitivity's value label: the value over a fraction bar over "div".
class ZoomLabel : public ValueLabel {
public:
    ZoomLabel(wxWindow* drawWindow, wxSlider* parentSlider);

protected:
    void Render(wxDC& dc) override;
};

/// The sensitivity slider group: 56 positions that snap to six detents from
/// 50 mV per division (top) to 2 V per division (bottom).
class ZoomSlider : public ValueSliderGroup<ZoomLabel, InputControl> {
public:
    static constexpr int numSteps = 56;
    /// Millivolts per division at each position.
    static const int zoom[numSteps];
    /// Gain code sent to the device at each position.
    static const int gain[numSteps];

    ZoomSlider(wxWindow* drawWindow, InputControl* parent);

    /// Places the value label beside the thumb and repaints it.
    void UpdateLabel();
    void OnZoomChange(wxCommandEvent& event);
    void OnMouseRelease(wxCommandEvent& event);

    /// The detent a slider position snaps to.
    static int Detent(int position);
    /// "2.0 V", "500 mV": the value text of a detent.
    static wxString LabelText(int detent);

    int value = numSteps - 1;

private:
    /// What both handlers do once the detent is known, up to the strips' repaint.
    void Apply(int detent);
};

/// The "Range" picture: the ±5 V input range with a bar over the part that is
/// on screen.
class RangeSlider : public wxPanel {
public:
    RangeSlider(wxWindow* drawWindow, InputControl* parent);

    void Enable();
    void Disable();
    void OnPaint(wxPaintEvent& event);
    void render(wxDC& dc);

    bool isEnabled = false;
    InputControl* parent;
};

class InputControl : public wxStaticBoxSizer, public wxEvtHandler {
public:
    InputControl(wxWindow* parent, const wxString& title, int chID, wxColour colour);

    /// A device has been opened: it is sent the channel's gain and level,
    /// then channel 1 comes on and channels 2 to 4 go off.
    void Startup();
    /// No device: the channel is switched off and the group disabled.
    void Shutdown();
    void Enable();
    void Disable();
    void TurnOn();
    void TurnOff();
    void OnToggle(wxCommandEvent& event);
    /// The gain the sensitivity sends to the instrument.
    int Gain() const;

    int chID;
    wxColour chColor;
    wxColour chColorDim;
    OnOffButton* ooButton;
    ZoomSlider* zSlider;
    RangeSlider* rSlider;
    double mVdiv = 2000.0;  ///< millivolts per division on screen
    double mVmid = 0.0;     ///< millivolts on the canvas's centre line

private:
    /// Sends the sensitivity's gain and the tab's level, as the window shows them.
    void SendGainAndLevel();
    /// Lets the features follow an input switched on or off at once: while
    /// stopped no sweep would come to tell them.
    void TellFeatures();
};

#endif  // VANTOR_INPUT_CONTROL_H
