#include "valueSlider.h"

#include <wx/dcclient.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>

#include "colours.h"
#include "mainframe.h"
#include "screenScale.h"

ValueLabel::ValueLabel(wxWindow* drawWindow, wxSlider* parentSlider, const wxString& text, wxSize size,
                       bool bothHorizontal)
    : wxPanel(drawWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      label(text),
      parentSlider(parentSlider) {
    SetDoubleBuffered(true);
    SetSize(wxSize(ScaledX(size.x), bothHorizontal ? ScaledX(size.y) : ScaledY(size.y)));
    Bind(wxEVT_PAINT, &ValueLabel::OnPrint, this);
}

void ValueLabel::OnPrint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

void ValueLabel::Render(wxDC& dc) {
    dc.SetFont(GetFont().Scaled(0.8f));
    const wxColour colour = CaptionColour(parentSlider->IsEnabled());
    dc.SetPen(wxPen(colour, 1));
    dc.SetTextForeground(colour);
    dc.DrawText(label, 0, 0);
}

ValueSliderBase::ValueSliderBase() : wxBoxSizer(wxVERTICAL) {}

void ValueSliderBase::Enable() {
    slider->Enable();
    topLabel->SetForegroundColour(CaptionColour(true));
    topLabel->Refresh();
    baseLabel->Refresh();
}

void ValueSliderBase::Disable() {
    slider->Disable();
    topLabel->SetForegroundColour(CaptionColour(false));
    topLabel->Refresh();
    baseLabel->Refresh();
}

wxStaticText* ValueSliderBase::MakeCaption(wxWindow* drawWindow, const wxString& text, long style,
                                           bool scaledFont) {
    topLabel = new wxStaticText(drawWindow, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    if (scaledFont)
        topLabel->SetFont(topLabel->GetFont().Scaled(0.9f));
    return topLabel;
}

wxSlider* ValueSliderBase::MakeSlider(wxWindow* drawWindow, int value, int minimum, int maximum, int length,
                                      long style) {
    const wxSize size = (style & wxSL_VERTICAL) ? wxSize(-1, ScaledY(length)) : wxSize(ScaledX(length), -1);
    slider = new wxSlider(drawWindow, wxID_ANY, value, minimum, maximum, wxDefaultPosition, size, style);
    slider->SetCanFocus(false);
    return slider;
}

void ValueSliderBase::TakeRightPress() {
    // GTK's scale starts a gesture of its own on the right button (page steps,
    // then following the pointer). The entry's modal dialog opens before GTK
    // sees the release, so the gesture outlived the click and moved the
    // setting. A handled press is not passed on to GTK; wx's own bookkeeping
    // of the slider's button runs before this handler all the same.
    slider->Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
}

void ValueSliderBase::SetPositionClamped(double position) {
    const double clamped =
        std::clamp(std::trunc(position), double(slider->GetMin()), double(slider->GetMax()));
    slider->SetValue(static_cast<int>(clamped));
}

void ValueSliderBase::PlaceLabelRightOfThumb(ValueLabel* label) {
    PlaceLabel(label, 24, 4 + 47 * (1 - Fraction()), 20);
}

double ValueSliderBase::Fraction() const {
    return double(slider->GetValue() - slider->GetMin()) / (slider->GetMax() - slider->GetMin());
}

void ValueSliderBase::PlaceLabel(ValueLabel* label, double dx, double dy, double designThickness) {
    const wxPoint at = slider->GetPosition();
    const bool vertical = slider->HasFlag(wxSL_VERTICAL);
    const wxSize size = slider->GetSize();
    // A thicker native slider pushes the label away from the thumb by as much.
    const double designPixels =
        vertical ? designThickness * ScreenPpiX() / 96.0 : designThickness * ScreenPpiY() / 96.0;
    const double extra = std::max(0.0, (vertical ? size.x : size.y) - designPixels);
    const double x = at.x + dx * ScreenPpiX() / 96.0 + (vertical ? extra : 0.0);
    const double y = at.y + dy * ScreenPpiY() / 96.0 + (vertical ? 0.0 : extra);
    label->SetPosition(wxPoint(static_cast<int>(x), static_cast<int>(y)));
    label->Refresh();
}

bool ParseTypedNumber(const wxString& text, double* number) {
    // strtod skips leading blanks but stops at trailing ones: " 7" and "7 "
    // must both be 7.
    wxString trimmed(text);
    trimmed.Trim(true).Trim(false);
    // strtod reads hexadecimal; as a typed setting "0x10" is a typing slip.
    if (trimmed.Lower().Contains("x"))
        return false;
    double value = 0.0;
    if (!trimmed.ToDouble(&value) || !std::isfinite(value))
        return false;
    *number = value;
    return true;
}

bool AskForNumber(const wxString& prompt, const wxString& defaultText, double* number) {
    wxString error;
    wxString caption;
    for (;;) {
        const wxString typed = wxGetTextFromUser(error + "\n" + prompt, caption, defaultText, VantorFrame,
                                                 wxDefaultCoord, wxDefaultCoord, true);
        if (typed.empty())
            return false;
        if (ParseTypedNumber(typed, number))
            return true;
        error = "not sure what number you meant by \"" + typed + "\"";
        caption = "Come again?";
    }
}
