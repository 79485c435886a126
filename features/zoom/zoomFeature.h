// Zoom and pan into the sweep on the canvas: Ctrl with the wheel zooms about
// the pointer, Shift with the wheel or a middle drag pans, Escape and
// Capture → "Reset Zoom" go back to the whole sweep; an overview strip shows
// where the part on screen lies and can be dragged.
#ifndef VANTOR_ZOOM_FEATURE_H
#define VANTOR_ZOOM_FEATURE_H

#include <wx/event.h>

#include <string>

#include "VantorGraph.h"
#include "feature.h"
#include "zoomWindow.h"

class MainFrame;
class OverviewLayer;

extern const int Vantor_Reset_Zoom;

class ZoomFeature : public Feature, public CanvasInputListener, public wxEvtHandler {
public:
    /// Puts the overview layer on the frame's canvas and listens to its input.
    explicit ZoomFeature(MainFrame& frame);
    ~ZoomFeature() override;

    /// Appends "Reset Zoom" to the Capture menu, after a separator.
    void AppendMenuItems(wxMenuBar& menus) override;
    void MainWindowClosing() override;

    bool CanvasMouse(wxMouseEvent& event) override;
    bool CanvasKey(wxKeyEvent& event) override;

    const ZoomWindow& Window() const { return window; }
    /// Zooms by `multiplier` about the sample at `position` in the sweep.
    void ZoomAt(double position, double multiplier);
    void PanBy(double fraction);
    void MoveTo(double begin);
    void Reset();

    /// Back to the whole sweep when the time base, Y-T against X-Y or a
    /// display mode has changed since the last look.
    void FollowPicture();
    /// The factor, the time on screen and the time a division: "10× 1.2 ms, 100 µs/div".
    std::string Readout() const;

private:
    /// What a zoom belongs to: any change of it starts again at 1×.
    struct Picture {
        int timeBase = -1;
        bool xy = false;
        bool rolling = false;
        bool averaged = false;
        double persistence = 0;
        bool operator==(const Picture& o) const {
            return timeBase == o.timeBase && xy == o.xy && rolling == o.rolling && averaged == o.averaged &&
                   persistence == o.persistence;
        }
    };
    Picture CurrentPicture() const;
    /// Gives the canvas the window's span.
    void ShowSpan();
    double MaxFactor() const;
    /// The position in the sweep under a mouse event.
    double PositionAt(const wxMouseEvent& event) const;
    bool OnWheel(wxMouseEvent& event);
    bool OnMiddle(wxMouseEvent& event);
    bool OnLeft(wxMouseEvent& event);
    void OnResetZoom(wxCommandEvent& event);

    MainFrame& frame;
    VantorGraphGL& canvas;
    ZoomWindow window;
    OverviewLayer* layer;
    Picture picture;
    enum class Drag { None, Pan, Strip } drag = Drag::None;
    double dragFromX = 0;      ///< device pixels, where a middle drag started
    double dragFromBegin = 0;  ///< the span's start as the drag started
    double stripGrab = 0;      ///< the position in the sweep, from the span's start, the strip was taken by
};

#endif  // VANTOR_ZOOM_FEATURE_H
