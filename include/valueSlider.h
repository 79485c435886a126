// What the six value slider groups share: a caption, a wxSlider and a small
// label that floats beside the thumb, plus the typed entry of the output groups.
#ifndef VANTOR_VALUE_SLIDER_H
#define VANTOR_VALUE_SLIDER_H

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/string.h>

/// The floating value label: one line of text, black while its slider is
/// enabled and grey otherwise. It stays enabled itself, so that a right click
/// on it still opens the entry while its group is disabled.
class ValueLabel : public wxPanel {
public:
    void OnPrint(wxPaintEvent& event);

    wxString label;
    wxSlider* parentSlider;

protected:
    /// `size` is in 96-dpi units: the width scaled horizontally, the height
    /// vertically, unless `bothHorizontal`.
    ValueLabel(wxWindow* drawWindow, wxSlider* parentSlider, const wxString& text, wxSize size,
               bool bothHorizontal = false);
    /// Draws the label; a label that shows more draws it after this.
    virtual void Render(wxDC& dc);
};

/// Caption, slider and value label of one setting; the instance classes add
/// their value mapping and handlers.
class ValueSliderBase : public wxBoxSizer, public wxEvtHandler {
public:
    void Enable();
    void Disable();

    wxSlider* slider = nullptr;
    wxStaticText* topLabel = nullptr;

protected:
    ValueSliderBase();

    /// The caption in the window font scaled by 0.9 (or unscaled), black.
    wxStaticText* MakeCaption(wxWindow* drawWindow, const wxString& text, long style = wxST_NO_AUTORESIZE,
                              bool scaledFont = true);
    /// A slider `length` long (96-dpi units) that never takes keyboard focus.
    /// Its thickness is the toolkit's own: GTK draws no scale thinner than its
    /// minimum, and a thinner request makes the slider vanish.
    wxSlider* MakeSlider(wxWindow* drawWindow, int value, int minimum, int maximum, int length, long style);
    /// Moves `label` to the slider's position plus (dx, dy) in 96-dpi units,
    /// plus the thickness the toolkit gives the slider beyond `designThickness`
    /// (across the slider), and repaints it.
    void PlaceLabel(ValueLabel* label, double dx, double dy, double designThickness);
    /// The slider's position as a fraction of its range.
    double Fraction() const;
    /// Moves the thumb to trunc(`position`) within the slider's range; clamped
    /// first, so that a huge typed number cannot overflow the integer position.
    void SetPositionClamped(double position);
    /// Places the label of a vertical, inverse slider (amplitude, duty) to the
    /// right of the thumb: (24, 4 + 47 × (1 − r)).
    void PlaceLabelRightOfThumb(ValueLabel* label);
    /// Keeps the right button's press on the slider from GTK.
    void TakeRightPress();

    ValueLabel* baseLabel = nullptr;
};

/// The group with its own label class and owner, as each instance declares them.
template <class Label, class Owner>
class ValueSliderGroup : public ValueSliderBase {
public:
    Label* valueLabel = nullptr;
    Owner* parent;

protected:
    explicit ValueSliderGroup(Owner* owner) : parent(owner) {}
    void SetValueLabel(Label* label) {
        valueLabel = label;
        baseLabel = label;
    }
    /// Opens the typed entry with `onRightClick` on a right click of the
    /// slider or of the value label.
    template <class Group>
    void BindTypedEntry(void (Group::*onRightClick)(wxMouseEvent&)) {
        TakeRightPress();
        Group* group = static_cast<Group*>(this);
        this->slider->Bind(wxEVT_RIGHT_UP, onRightClick, group);
        valueLabel->Bind(wxEVT_RIGHT_UP, onRightClick, group);
    }
};

/// Parses a typed number: the whole text, blanks around it aside, must be one
/// finite number. Texts that strtod also takes but nobody types as a setting
/// ("nan", "inf", "1e999", hexadecimal) are not numbers.
bool ParseTypedNumber(const wxString& text, double* number);

/// The right-click entry: asks with the toolkit's text-entry dialog, centred
/// on the main window, until a number is typed. Each answer that is not a
/// number reopens the dialog with an error line and the caption "Come again?".
/// Returns false, leaving `number` alone, when the user cancels or leaves the
/// field empty.
bool AskForNumber(const wxString& prompt, const wxString& defaultText, double* number);

/// The right-click entry of a group: a typed number goes through the group's
/// own SetValue (which clamps it); the label then shows what is held, typed
/// or not, and the caller sends it.
template <class Group>
void TypeInValue(Group& group, const wxString& prompt, const wxString& defaultText) {
    double number = 0.0;
    if (AskForNumber(prompt, defaultText, &number))
        group.SetValue(number);
    group.UpdateLabel();
}

#endif  // VANTOR_VALUE_SLIDER_H
