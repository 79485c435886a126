/*
 * Turns wheel, mouse and key input on the trace canvas into zooming and panning of the sweep.
 * CanvasMouse hands an event to the wheel, middle-button or left-button handler, which works out a
 * move in sweep positions from 0 to 1, changes the one ZoomWindow and passes its span on to the
 * canvas through ShowSpan. A drag lasts over several events, with its start kept in members. A
 * zoom belongs to one picture: once FollowPicture finds the time base or display mode changed, the
 * whole sweep is shown again.
 */
#include "zoomFeature.h"

#include <wx/menu.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/analysisWindowFeature.h"
#include "common/findFeature.h"
#include "dataManager.h"
#include "displayModes/displayModes.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "measurements.h"
#include "overviewLayer.h"

const int Vantor_Reset_Zoom = wxWindow::NewControlId();

namespace {
/// Each notch of Ctrl+wheel zooms by this much.
constexpr double kNotchFactor = 1.25;
/// Each notch of Shift+wheel pans by this part of the span on screen.
constexpr double kNotchPan = 0.1;

// Fractions are kept, so a fine wheel reporting 60 of a delta of 120 gives half a notch. A delta
// of zero or less counts as 120, which avoids dividing by zero.
double Notches(const wxMouseEvent& event) {
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    return static_cast<double>(event.GetWheelRotation()) / delta;
}
}  // namespace

ZoomFeature::ZoomFeature(MainFrame& frame) : frame(frame), canvas(*frame.graphPanel) {
    // The canvas owns the layer; the pointer kept here must not be deleted.
    layer = static_cast<OverviewLayer*>(
        canvas.AddLayer(std::make_unique<OverviewLayer>(frame, *this), LayerPlace::OverTraces));
    canvas.inputListener = this;
    picture = CurrentPicture();
    frame.Bind(wxEVT_MENU, &ZoomFeature::OnResetZoom, this, Vantor_Reset_Zoom);
}

ZoomFeature::~ZoomFeature() {
    frame.Unbind(wxEVT_MENU, &ZoomFeature::OnResetZoom, this, Vantor_Reset_Zoom);
}

void ZoomFeature::AppendMenuItems(wxMenuBar& menus) {
    NewCaptureGroup(menus)->Append(Vantor_Reset_Zoom, "Reset Zoom",
                                   "Show the whole sweep again (Ctrl+wheel on the graph zooms)");
}

void ZoomFeature::MainWindowClosing() {
    canvas.inputListener = nullptr;
}

ZoomFeature::Picture ZoomFeature::CurrentPicture() const {
    Picture now;
    now.timeBase = frame.hcPanel->tSlider->GetValue();
    now.xy = frame.hcPanel->xyButton->GetValue();
    now.rolling = canvas.RollsNow();
    now.averaged = frame.ShownSweep(nullptr) != nullptr;
    if (const DisplayModes* modes = FindFeature<DisplayModes>(frame))
        now.persistence = modes->Persistence();
    return now;
}

void ZoomFeature::FollowPicture() {
    const Picture now = CurrentPicture();
    if (now == picture)
        return;
    picture = now;
    Reset();
}

double ZoomFeature::MaxFactor() const {
    // The X-Y picture and a rolling trace have no time axis to zoom along;
    // the persistence picture keeps the unzoomed sweeps' pixels.
    if (picture.xy || picture.rolling || picture.persistence != 0)
        return 1.0;
    const double intervalUs = frame.dManager->LastSweepTiming().intervalUs;
    // Also true for a NaN interval. A limit of 1 makes ZoomAt fall back to the whole sweep.
    if (!(intervalUs > 0))
        return 1.0;
    // At 1000 µs a division and a 10 µs interval there are 100 samples a division, so with at
    // least 4 kept the limit is 25.
    return ZoomWindow::MaxFactor(TimeSlider::uSecDiv[frame.hcPanel->tSlider->GetValue()] / intervalUs);
}

void ZoomFeature::ShowSpan() {
    canvas.SetVisibleSpan(window.Span());
}

void ZoomFeature::ZoomAt(double position, double multiplier) {
    // Must come before MaxFactor, which reads the stored picture; a zoom left from another picture
    // is dropped first.
    FollowPicture();
    window.ZoomAt(position, multiplier, MaxFactor());
    ShowSpan();
}

void ZoomFeature::PanBy(double fraction) {
    window.PanBy(fraction);
    ShowSpan();
}

void ZoomFeature::MoveTo(double begin) {
    window.MoveTo(begin);
    ShowSpan();
}

void ZoomFeature::Reset() {
    window.Reset();
    // Ends a running drag too, so that its next motion does not move a span that is gone.
    drag = Drag::None;
    ShowSpan();
}

std::string ZoomFeature::Readout() const {
    if (!window.Zoomed())
        return {};
    // With 12 ms across the graph and a factor of 10, 1.2 ms is on screen, or 100 µs for each of
    // 12 divisions.
    const double onScreen = VantorGraphGL::ScreenSeconds() * window.Span().Length();
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.3g\xc3\x97", window.Factor());
    return std::string(factor) + " " + FormatSI(onScreen, "s") + ", " +
           FormatSI(onScreen / canvas.numCols, "s") + "/div";
}

double ZoomFeature::PositionAt(const wxMouseEvent& event) const {
    // Against the span as it is now rather than as last drawn: notches that
    // come faster than frames each zoom about the same sample.
    const double x = event.GetX() * canvas.GetContentScaleFactor();
    return window.Span().begin + (x - canvas.left) / canvas.width * window.Span().Length();
}

bool ZoomFeature::CanvasMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL)
        return OnWheel(event);
    if (type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || (type == wxEVT_MOTION && drag == Drag::Pan))
        return OnMiddle(event);
    return OnLeft(event);
}

bool ZoomFeature::OnWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || canvas.width <= 0)
        return false;
    canvas.SetFocus();  // so that Escape reaches the canvas
    if (event.ControlDown()) {
        // Powers make notches add up and cancel: two give 1.5625, and two back return to the same
        // factor.
        ZoomAt(PositionAt(event), std::pow(kNotchFactor, Notches(event)));
        return true;
    }
    if (event.ShiftDown()) {
        // The wheel turned away from the user goes back in time.
        PanBy(-kNotchPan * Notches(event));
        return true;
    }
    return false;
}

bool ZoomFeature::OnMiddle(wxMouseEvent& event) {
    const double x = event.GetX() * canvas.GetContentScaleFactor();
    if (event.GetEventType() == wxEVT_MIDDLE_DOWN) {
        if (!window.Zoomed() || canvas.width <= 0)
            return false;
        canvas.SetFocus();
        drag = Drag::Pan;
        dragFromX = x;
        dragFromBegin = window.Span().begin;
        return true;
    }
    if (drag != Drag::Pan)
        return false;
    // The trace follows the pointer.
    MoveTo(dragFromBegin - (x - dragFromX) / canvas.width * window.Span().Length());
    if (event.GetEventType() == wxEVT_MIDDLE_UP)
        drag = Drag::None;
    return true;
}

bool ZoomFeature::OnLeft(wxMouseEvent& event) {
    const double scale = canvas.GetContentScaleFactor();
    const double x = event.GetX() * scale;
    const StripBox strip = OverviewLayer::Strip(canvas);
    const SweepSpan& span = window.Span();
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        if (!window.Zoomed() || !strip.Contains(x, event.GetY() * scale))
            return false;
        canvas.SetFocus();
        const double at = strip.PositionAt(x);
        // Taken inside the marked part, the strip drags it by where it was
        // taken; elsewhere the part jumps to be centred there.
        stripGrab = at >= span.begin && at <= span.end ? at - span.begin : span.Length() / 2;
        drag = Drag::Strip;
    }
    if (drag != Drag::Strip)
        return false;
    // The press gets here as well, so a jump shows without waiting for a motion.
    MoveTo(strip.PositionAt(x) - stripGrab);
    if (event.GetEventType() == wxEVT_LEFT_UP)
        drag = Drag::None;
    return true;
}

bool ZoomFeature::CanvasKey(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || !window.Zoomed())
        return false;
    Reset();
    return true;
}

void ZoomFeature::OnResetZoom(wxCommandEvent&) {
    Reset();
}
