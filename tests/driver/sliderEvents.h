// The events wxWidgets 3.2 on GTK 3 raises on a wxSlider for each way a user
// can move it, in wx's order (its gtk_value_changed, gtk_event_after and
// ProcessScrollEvent in src/gtk/slider.cpp). Nothing is sent when a movement
// leaves the slider where it was, as GTK then reports no change.
#ifndef VANTOR_SLIDER_EVENTS_H
#define VANTOR_SLIDER_EVENTS_H

#include <wx/slider.h>

#include <vector>

/// One press of the left button on a slider, the thumb's moves while it is
/// held, and its release. A move to a new position raises
/// wxEVT_SCROLL_THUMBTRACK and wxEVT_SLIDER, except the first move of a press
/// that wx takes for a page step: by exactly the page size, or onto 0 or the
/// upper bound (wxEVT_SCROLL_PAGEUP/PAGEDOWN, wxEVT_SCROLL_CHANGED,
/// wxEVT_SLIDER). After tracking, the release raises
/// wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED and wxEVT_SLIDER.
/// A disabled slider takes no press.
class SliderGesture {
public:
    /// The button goes down on the thumb: nothing moves yet.
    explicit SliderGesture(wxSlider* slider);
    /// With the button held the thumb is at `position`, clamped to the range.
    void MoveTo(int position);
    void Release();

private:
    wxSlider* slider_;
    bool enabled_;
    bool tracking_ = false;          ///< wx's m_isScrolling
    bool needThumbRelease_ = false;  ///< wx's m_needThumbRelease
};

/// Presses the thumb, moves it through `positions` and lets go.
void DragThumb(wxSlider* slider, const std::vector<int>& positions);
/// A left click on the track: GTK warps the thumb to `position` at the press
/// and tracks from there, as for a drag.
void ClickTrack(wxSlider* slider, int position);
/// One notch of the mouse wheel: the thumb moves one page toward the upper
/// bound (`direction` 1) or the lower one (-1); wxEVT_SCROLL_CHANGED and
/// wxEVT_SLIDER, no thumb release.
void WheelStep(wxSlider* slider, int direction);
/// The value set through the accessibility interface (AT-SPI's Value), even
/// on a disabled slider: the same events as a wheel step.
void SetByAssistiveTechnology(wxSlider* slider, int position);

#endif  // VANTOR_SLIDER_EVENTS_H
