/*
 * Builds one channel's box: on/off button, sensitivity slider and a scale showing which part of
 * the range from +5 V to -5 V is in view. Two values tie it to the level strips: mVdiv, written by
 * the zoom slider, and mVmid, written when the channel's level tab moves; the range bar and the
 * strips read them. Startup sends gain and level before it turns channel 1 on and the others off.
 * Switching a channel also updates the trigger buttons, the tabs, the X-Y pickers and the sweep.
 */
#include "inputControl.h"

#include <wx/dcclient.h>
#include <wx/statbox.h>

#include "VantorAPI.h"
#include "colours.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "screenScale.h"
#include "triggerControl.h"

// Millivolts per division by slider position; gain below uses the same index.
const int ZoomSlider::zoom[ZoomSlider::numSteps] = {
    50,  55,  60,  65,  70,  75,  80,  85,   90,   95,   100,  110,  120,  130,  140,  150,  160,  170, 180,
    190, 200, 220, 240, 260, 280, 300, 320,  340,  360,  380,  400,  420,  440,  460,  480,  500,  550, 600,
    650, 700, 750, 800, 850, 900, 950, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000};
// Each entry is the largest of 1, 2, 5, 10 and 20 that keeps gain times mV/div at or below 1000,
// or 1 where none does: 100 mV/div takes 10, 110 takes 5, 2000 takes 1.
const int ZoomSlider::gain[ZoomSlider::numSteps] = {
    20, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 2, 2, 2, 2, 2,
    2,  2,  2,  2,  2,  2,  2,  2,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

ZoomLabel::ZoomLabel(wxWindow* drawWindow, wxSlider* parentSlider)
    : ValueLabel(drawWindow, parentSlider, "2.0 V", wxSize(50, 30), true) {}

// Makes a fraction of the label: a rule as wide as the value goes under it, with div centred
// below.
void ZoomLabel::Render(wxDC& dc) {
    ValueLabel::Render(dc);
    wxCoord wu = 0;
    wxCoord hu = 0;
    dc.GetTextExtent(label, &wu, &hu);
    dc.DrawLine(0, hu, wu, hu);
    wxCoord wd = 0;
    wxCoord hd = 0;
    dc.GetTextExtent("div", &wd, &hd);
    dc.DrawText("div", (wu - wd) / 2, hu);
}

ZoomSlider::ZoomSlider(wxWindow* drawWindow, InputControl* parent) : ValueSliderGroup(parent) {
    MakeCaption(drawWindow, "Sensitivity");
    MakeSlider(drawWindow, value, 0, value, 130, wxSL_VERTICAL);
    Add(topLabel, 0, wxALIGN_CENTER | wxBOTTOM, ScaledY(8));
    Add(slider, 0, 0, 0);
    SetValueLabel(new ZoomLabel(drawWindow, slider));
    // Set directly, because Apply would also call the device and repaint the strips.
    parent->mVdiv = zoom[slider->GetValue()];

    slider->Bind(wxEVT_SLIDER, &ZoomSlider::OnZoomChange, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &ZoomSlider::OnMouseRelease, this);
}

// Snaps a position to one of six table indices, standing for 50, 100, 200, 500, 1000 and 2000
// mV/div. Position 30 lies in 27 to 39 and gives 35: 500 mV/div at gain 2.
int ZoomSlider::Detent(int position) {
    if (position > 49)
        return 55;
    if (position > 39)
        return 45;
    if (position > 26)
        return 35;
    if (position > 14)
        return 20;
    if (position > 4)
        return 10;
    return 0;
}

wxString ZoomSlider::LabelText(int detent) {
    if (zoom[detent] > 999)
        return wxString::Format("%1.1f V", zoom[detent] / 1000.0);
    return wxString::Format("%d mV", zoom[detent]);
}

void ZoomSlider::UpdateLabel() {
    PlaceLabel(valueLabel, 25, 1 + 104 * Fraction(), 20);
}

void ZoomSlider::Apply(int detent) {
    parent->mVdiv = zoom[detent];
    Vantor_set_ChX_gain(Vantor, parent->chID, gain[detent]);
    VantorFrame->leftShifterPanel->Refresh();
    VantorFrame->rightShifterPanel->Refresh();
}

void ZoomSlider::OnZoomChange(wxCommandEvent& event) {
    // The thumb stays where the mouse holds it during a drag; only the detent is applied, and
    // OnMouseRelease moves the thumb onto it.
    const int detent = Detent(slider->GetValue());
    Apply(detent);
    parent->rSlider->Refresh();
    valueLabel->label = LabelText(detent);
    UpdateLabel();
    event.Skip(true);
}

void ZoomSlider::OnMouseRelease(wxCommandEvent& event) {
    const int detent = Detent(slider->GetValue());
    slider->SetValue(detent);
    Apply(detent);
    // The sweep restarts once, at release, with the new gain.
    VantorFrame->dManager->Interrupt();
    parent->rSlider->Refresh();
    valueLabel->label = LabelText(detent);
    UpdateLabel();
    event.Skip(true);
}

RangeSlider::RangeSlider(wxWindow* drawWindow, InputControl* parent)
    : wxPanel(drawWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      parent(parent) {
    SetMinSize(wxSize(ScaledX(51), ScaledY(150)));
    // The panel repaints at each step of a zoom or level drag, and buffering keeps that from
    // flickering.
    SetDoubleBuffered(true);
    parent->mVmid = 0;
    Bind(wxEVT_PAINT, &RangeSlider::OnPaint, this);
}

// Changes just the colours used by render; the window's own wxWidgets enabled state is left alone.
void RangeSlider::Enable() {
    isEnabled = true;
    Refresh();
}

void RangeSlider::Disable() {
    isEnabled = false;
    Refresh();
}

void RangeSlider::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    render(dc);
}

void RangeSlider::render(wxDC& dc) {
    const double ppx = ScreenPpiX() / 96.0;
    const double ppy = ScreenPpiY() / 96.0;
    auto px = [ppx](double n) { return n * ppx; };
    auto py = [ppy](double n) { return n * ppy; };
    auto t = [](double v) { return static_cast<wxCoord>(v); };
    const int W = dc.GetSize().x;

    const wxPen outlinePen(CaptionColour(isEnabled), 1, wxPENSTYLE_SOLID);
    const wxPen tickPen(isEnabled ? wxColour(50, 50, 50) : CaptionColour(false), 1, wxPENSTYLE_SOLID);
    const wxColour barColour = isEnabled ? parent->chColor : parent->chColorDim;

    dc.SetPen(outlinePen);
    dc.SetTextForeground(CaptionColour(isEnabled));

    // Text sizes are measured with the panel's own font, as the layout was designed.
    const wxString caption = "Range";
    dc.SetFont(GetFont().Scaled(0.9f));
    dc.DrawText(caption, W / 2 - GetTextExtent(caption).x / 2, t(py(1)));

    dc.SetFont(GetFont().Scaled(0.8f));
    const double top = py(25);
    const double bottom = top + py(120);
    const double cx = W / 3.0;
    const double longL = cx - px(8);
    const double longR = cx + px(8) + 1;
    const double shortL = cx - px(6);
    const double shortR = cx + px(6) + 1;
    const double middle = (top + bottom) / 2;

    auto drawScaleLabel = [&](const wxString& text, double x, double y) {
        const int h = GetTextExtent(text).y;
        dc.DrawText(text, t(x), t(y - h / 2.0));
    };
    drawScaleLabel("+5V", longR + px(3), top);
    drawScaleLabel("0", longR + px(5), middle);
    drawScaleLabel("-5V", longR + px(3), bottom);

    // Eight divisions are in view, four each side of the centre. At 96 ppi with mVmid 0 and mVdiv
    // 500 that is +2000 to -2000 mV, giving yTop 61 and yBottom 109 on a scale from 25 to 145. At
    // 2000 mV/div the window spans 16 V, so the bar is cut to the 10 V of the scale.
    const double vTop = parent->mVmid + 4 * parent->mVdiv;
    const double vBottom = parent->mVmid - 4 * parent->mVdiv;
    double yTop = (5000 - vTop) / 10000 * (bottom - top) + top;
    double yBottom = (5000 - vBottom) / 10000 * (bottom - top) + top;
    if (yTop < top)
        yTop = top;
    if (yBottom > bottom)
        yBottom = bottom;
    // A window wholly above +5 V or below -5 V has nothing to show on the scale.
    if (yBottom > yTop) {
        dc.SetBrush(wxBrush(barColour, wxBRUSHSTYLE_SOLID));
        dc.SetPen(wxPen(barColour, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(t(cx - px(5)), t(py(1) + yTop), t(px(11)), t(yBottom - yTop));
    }

    dc.SetPen(tickPen);
    // Ticks are 1 V apart: at 96 ppi every 12 pixels, eleven in all with both ends.
    for (int y = t(top); y <= bottom; y = t(y + (bottom - top) / 10))
        dc.DrawLine(t(shortL), y, t(shortR), y);

    // Drawn last, so that the axis and its long marks lie over the bar and the short ticks.
    dc.SetPen(outlinePen);
    dc.DrawLine(t(longL), t(top), t(longR), t(top));
    dc.DrawLine(t(longL), t(bottom), t(longR), t(bottom));
    dc.DrawLine(t(cx), t(top), t(cx), t(bottom));
    dc.DrawLine(t(longL), t(middle), t(longR), t(middle));
}

InputControl::InputControl(wxWindow* parent, const wxString& title, int chID, wxColour colour)
    : wxStaticBoxSizer(wxVERTICAL, parent, ""), chID(chID), chColor(colour), chColorDim(colour) {
    chColorDim.MakeDisabled(255);
    wxStaticBox* box = GetStaticBox();
    box->SetLabel(title);
    SetMinSize(wxSize(ScaledX(150), ScaledY(200)));

    ooButton = new OnOffButton(box, wxString::Format("Ch%d", chID));
    // These two constructors also fill this object's mVdiv and mVmid, so both are set before the
    // first paint.
    zSlider = new ZoomSlider(box, this);
    rSlider = new RangeSlider(box, this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(zSlider, 0, 0, 0);
    row->AddStretchSpacer(1);
    row->Add(rSlider, 0, wxRIGHT, ScaledX(4));

    Add(ooButton, 0, wxLEFT, ScaledX(8));
    Add(row, 0, wxEXPAND | wxALL, ScaledX(8));
    AddSpacer(4);

    ooButton->Bind(wxEVT_TOGGLEBUTTON, &InputControl::OnToggle, this);
}

void InputControl::Startup() {
    zSlider->UpdateLabel();
    SendGainAndLevel();
    // Enable also makes the button usable; TurnOff then greys the two sliders again but leaves the
    // button enabled, so the user can switch the channel on.
    Enable();
    if (chID == 1) {
        TurnOn();
    } else {
        TurnOff();
    }
    rSlider->Refresh();
}

void InputControl::SendGainAndLevel() {
    // An instrument opens at gain 1 and level 0 whatever the window shows;
    // before channel 1 comes on, so that its first sweep is taken right.
    Vantor_set_ChX_gain(Vantor, chID, Gain());
    Vantor_set_ChX_level(Vantor, chID, -VantorFrame->channelTabs[chID - 1]->level);
}

void InputControl::Shutdown() {
    Disable();
}

void InputControl::Enable() {
    ooButton->Enable();
    zSlider->Enable();
    rSlider->Enable();
}

// Not a plain mirror of Enable: it also switches the channel off at the device, without touching
// tabs, trigger or pickers.
void InputControl::Disable() {
    Vantor_set_ChX_on(Vantor, chID, false);
    ooButton->SetOff();
    ooButton->Disable();
    zSlider->Disable();
    rSlider->Disable();
    TellFeatures();
}

void InputControl::TurnOn() {
    int channelsOn = 0;
    // Counted before this channel is switched on; afterwards the count could not be 0.
    Vantor_get_num_channels_on(Vantor, &channelsOn);
    Vantor_set_ChX_on(Vantor, chID, true);
    // The first channel on starts acquisition; another one restarts the sweep
    // so that it includes the new channel.
    if (channelsOn == 0) {
        VantorFrame->dManager->MakeRequest();
    } else {
        VantorFrame->dManager->Interrupt();
    }
    TriggerControl* trigger = VantorFrame->tcPanel;
    if (trigger->IsOn())
        trigger->chButtons[chID - 1]->Enable();
    VantorFrame->leftShifterPanel->AddTab(VantorFrame->channelTabs[chID - 1]);
    // Needs the channel already on at the device, since UpdateChoices asks the device which
    // channels to list.
    VantorFrame->hcPanel->UpdateChoices();
    ooButton->SetOn();
    zSlider->Enable();
    rSlider->Enable();
    TellFeatures();
}

void InputControl::TurnOff() {
    Vantor_set_ChX_on(Vantor, chID, false);
    TriggerControl* trigger = VantorFrame->tcPanel;
    wxRadioButton* sourceButton = trigger->chButtons[chID - 1];
    // A trigger cannot stay on a channel that is going off: if this is its source, the source is
    // deselected and the trigger turned off first.
    if (sourceButton->GetValue()) {
        trigger->DeselectSource();
        trigger->TurnOff();
    }
    sourceButton->Disable();
    VantorFrame->leftShifterPanel->RemoveTab(VantorFrame->channelTabs[chID - 1]);
    VantorFrame->dManager->Interrupt();
    VantorFrame->hcPanel->UpdateChoices();
    ooButton->SetOff();
    zSlider->Disable();
    rSlider->Disable();
    TellFeatures();
}

void InputControl::TellFeatures() {
    VantorFrame->TellFeaturesControlsChanged();
}

void InputControl::OnToggle(wxCommandEvent&) {
    FollowToggle(ooButton, *this);
}

// Goes through Detent, so a thumb still between detents gives the same gain that Apply would send.
int InputControl::Gain() const {
    return ZoomSlider::gain[ZoomSlider::Detent(zSlider->slider->GetValue())];
}
