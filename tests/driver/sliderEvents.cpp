#include "sliderEvents.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// wx's ProcessScrollEvent: the special event, if any, then the "changed"
/// event unless the thumb is being tracked, then wxEVT_SLIDER, all with the
/// value the slider had when it began.
void Raise(wxSlider* slider, wxEventType special) {
    const int orientation = slider->HasFlag(wxSL_VERTICAL) ? wxVERTICAL : wxHORIZONTAL;
    const int value = slider->GetValue();
    if (special != wxEVT_NULL) {
        wxScrollEvent event(special, slider->GetId(), value, orientation);
        event.SetEventObject(slider);
        slider->HandleWindowEvent(event);
    }
    if (special != wxEVT_SCROLL_THUMBTRACK) {
        wxScrollEvent changed(wxEVT_SCROLL_CHANGED, slider->GetId(), value, orientation);
        changed.SetEventObject(slider);
        slider->HandleWindowEvent(changed);
    }
    wxCommandEvent command(wxEVT_SLIDER, slider->GetId());
    command.SetEventObject(slider);
    command.SetInt(value);
    slider->HandleWindowEvent(command);
}

int Clamped(wxSlider* slider, int position) {
    return std::clamp(position, slider->GetMin(), slider->GetMax());
}

/// The value moved without a button held (wheel, assistive technology).
void MoveFreely(wxSlider* slider, int position) {
    position = Clamped(slider, position);
    if (position == slider->GetValue())
        return;
    slider->SetValue(position);
    Raise(slider, wxEVT_NULL);
}

}  // namespace

SliderGesture::SliderGesture(wxSlider* slider) : slider_(slider), enabled_(slider->IsEnabled()) {}

void SliderGesture::MoveTo(int position) {
    position = Clamped(slider_, position);
    const int diff = position - slider_->GetValue();
    if (!enabled_ || diff == 0)
        return;
    wxEventType type = wxEVT_SCROLL_THUMBTRACK;
    if (!tracking_) {
        if (std::abs(diff) == slider_->GetPageSize())
            type = diff > 0 ? wxEVT_SCROLL_PAGEDOWN : wxEVT_SCROLL_PAGEUP;
        else if (position == 0)
            type = wxEVT_SCROLL_PAGEUP;
        else if (position == slider_->GetMax())
            type = wxEVT_SCROLL_PAGEDOWN;
        else
            tracking_ = true;
    }
    slider_->SetValue(position);
    Raise(slider_, type);
    needThumbRelease_ = type == wxEVT_SCROLL_THUMBTRACK;
}

void SliderGesture::Release() {
    // wx hears of the release after GTK has handled it, and only if it was tracking.
    if (!tracking_)
        return;
    tracking_ = false;
    if (needThumbRelease_) {
        needThumbRelease_ = false;
        Raise(slider_, wxEVT_SCROLL_THUMBRELEASE);
    }
}

void DragThumb(wxSlider* slider, const std::vector<int>& positions) {
    SliderGesture drag(slider);
    for (int position : positions)
        drag.MoveTo(position);
    drag.Release();
}

void ClickTrack(wxSlider* slider, int position) {
    DragThumb(slider, {position});
}

void WheelStep(wxSlider* slider, int direction) {
    if (slider->IsEnabled())
        MoveFreely(slider, slider->GetValue() + direction * slider->GetPageSize());
}

void SetByAssistiveTechnology(wxSlider* slider, int position) {
    MoveFreely(slider, position);
}
