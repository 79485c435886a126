// The frequency response window's plot: an OpenGL canvas of its own showing a
// sweep as a Bode plot (gain over phase against one log-frequency axis and
// zoom), its group delay, or its Nyquist and Nichols curves, with a reference
// sweep beside it, points of low SNR marked, and axis labels drawn as text.
#ifndef VANTOR_RESPONSE_CANVAS_H
#define VANTOR_RESPONSE_CANVAS_H

#include <wx/colour.h>
#include <wx/glcanvas.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/labelAtlas.h"

/// One response along a sweep, a value per point.
struct ResponseTrace {
    wxColour colour;
    bool reference = false;  ///< a kept sweep, drawn fainter and dashed
    std::vector<double> hertz, gainDb, phaseDeg, groupDelayS, real, imaginary;
    std::vector<bool> lowSnr;
};

enum class ResponseView { Bode, GroupDelay, Nyquist, Nichols };

struct ResponsePicture {
    ResponseView view = ResponseView::Bode;
    bool wrapPhase = false;  ///< phases drawn within ±180°
    std::vector<ResponseTrace> traces;
    double startHz = 10.0;  ///< the sweep's span, the frequency axis's unzoomed extent
    double stopHz = 20000.0;
    bool linearFrequency = false;    ///< a linear frequency axis, for a linear sweep
    std::optional<double> cursorHz;  ///< a vertical line on the frequency plots
    std::vector<double> markHz;      ///< the markers' frequencies: lines of their own colour
};

/// Raised on the canvas as the pointer moves over a frequency plot: the
/// event's string is the frequency under it, in hertz.
wxDECLARE_EVENT(VANTOR_RESPONSE_CURSOR_MOVED, wxCommandEvent);

class ResponseCanvas : public wxGLCanvas {
public:
    /// A plot as last drawn, in device pixels, and its values' extent.
    struct Pane {
        double left = 0, top = 0, right = 0, bottom = 0;
        double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
        bool logX = false;
        double X(double x) const;
        double Y(double y) const;
    };

    inline static const wxColour markerColour{120, 190, 255};
    inline static const wxColour cursorColour{230, 230, 120};

    explicit ResponseCanvas(wxWindow* parent);
    ~ResponseCanvas() override;

    void SetPicture(ResponsePicture picture);
    const ResponsePicture& Picture() const { return picture; }

    /// The frequencies the frequency plots show now (zoomed by the wheel).
    double LowHz() const;
    double HighHz() const;
    /// Zooms the frequency axis by `factor` (below 1 narrows) about `hz`, on its own scale.
    void ZoomFrequency(double hz, double factor);
    void ResetZoom();
    /// Where the frequency plots put `hz`, in device pixels; and back.
    double FrequencyToX(double hz) const;
    double XToFrequency(double x) const;

    /// The plots of the last frame, top first: gain and phase for a Bode plot, else one.
    const std::vector<Pane>& Panes() const { return panes; }
    int graphWidth() const;
    int graphHeight() const;

    wxGLContext* context;
    /// Paints drawn, for tests that wait for a fresh frame.
    unsigned frames = 0;
    /// Paints the canvas asked for itself (not those the toolkit sends when
    /// another window uncovers it), for tests that the idle window is quiet.
    unsigned redraws = 0;

private:
    /// Values of each trace a pane plots against x.
    using Series = std::vector<double> ResponseTrace::*;
    void Redraw();
    void Render(wxPaintEvent& event);
    void DrawPane(Pane& pane, Series xs, Series ys, const char* xUnit, const char* yUnit, bool labelX);
    /// A vertical line across `pane` at each of `hertz`.
    void DrawFrequencyLines(const Pane& pane, const std::vector<double>& hertz, const wxColour& colour);
    void DrawGrid(const Pane& pane, const char* xUnit, const char* yUnit, bool labelX);
    void DrawCurve(const Pane& pane, const ResponseTrace& trace, const std::vector<double>& xs,
                   const std::vector<double>& ys);
    std::vector<double> Phases(const ResponseTrace& trace) const;
    void DrawVertices(unsigned mode);
    void OnWheel(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    ResponsePicture picture;
    double zoomLow = 0.0, zoomHigh = 0.0;  ///< 0 while unzoomed
    Pane frequencyPane;                    ///< the pane the frequency cursor reads, as last drawn
    std::vector<Pane> panes;
    bool frequencyPlotShown = false;
    std::vector<float> vertices;
    LabelAtlas labels{wxColour(210, 210, 210)};
};

#endif  // VANTOR_RESPONSE_CANVAS_H
