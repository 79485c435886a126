// The spectrum window's plot: an OpenGL canvas of its own with a graticule
// at round levels and frequencies, the inputs' spectra in their colours, the
// markers, and axis labels drawn as text in device pixels.
#ifndef VANTOR_SPECTRUM_CANVAS_H
#define VANTOR_SPECTRUM_CANVAS_H

#include <wx/colour.h>
#include <wx/glcanvas.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/labelAtlas.h"

/// One input's spectrum, a level per bin in the unit shown; minus infinity
/// where there is nothing (a bin of no power in decibels).
struct SpectrumTrace {
    int input = 0;  ///< 0 to 3
    wxColour colour;
    std::vector<double> levels;
};

/// A marker as drawn: on `input`'s trace at `hz` and `level`.
struct SpectrumMark {
    int input = 0;
    int number = 1;  ///< 1 to 5, shown beside it after the input's number: "1·M2"
    double hz = 0.0;
    double level = 0.0;
};

/// What the canvas shows, besides its scale.
struct SpectrumPicture {
    std::vector<SpectrumTrace> traces;
    std::vector<SpectrumMark> marks;
    double binHz = 0.0;  ///< 0 while there is nothing to show
    std::size_t bins = 0;
    bool logFrequency = false;
    bool decibels = true;
    std::string unit = "dBV";  ///< of the levels, named at the top of their axis
};

/// The levels the plot spans: `top` at its top edge, `top − range` at its
/// bottom.
struct SpectrumScale {
    double top = 20.0;
    double range = 120.0;
};

/// Raised on the canvas (a command event, so its parents see it too) while
/// the left button drags a marker: the event's int is the marker's index in
/// the picture's marks, its extra long the bin under the pointer.
wxDECLARE_EVENT(VANTOR_SPECTRUM_MARKER_DRAGGED, wxCommandEvent);
/// Raised when the wheel or a drag has changed the scale.
wxDECLARE_EVENT(VANTOR_SPECTRUM_SCALE_CHANGED, wxCommandEvent);

class SpectrumCanvas : public wxGLCanvas {
public:
    explicit SpectrumCanvas(wxWindow* parent);
    ~SpectrumCanvas() override;

    /// Shows `picture` at the next paint.
    void SetPicture(SpectrumPicture picture);
    const SpectrumPicture& Picture() const { return picture; }
    void SetScale(const SpectrumScale& scale);
    const SpectrumScale& Scale() const { return scale; }

    /// Size in device pixels.
    int graphWidth() const;
    int graphHeight() const;
    /// The plot's rectangle in device pixels, as last drawn; empty before
    /// the first paint.
    double plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    /// Where the plot puts a frequency and a level, in device pixels.
    double FrequencyToX(double hz) const;
    double LevelToY(double level) const;
    /// The middle of the picture's mark `index` as drawn, in device pixels;
    /// false for one not drawn.
    bool MarkAt(std::size_t index, double* x, double* y) const;

    wxGLContext* context;
    /// Paints drawn, for tests that wait for a fresh frame.
    unsigned frames = 0;

private:
    SpectrumPicture picture;
    SpectrumScale scale;
    bool smoothLines = true;
    bool rendererChecked = false;
    std::vector<float> vertices;  ///< reused every frame

    LabelAtlas labels{wxColour(210, 210, 210)};

    double LowestHz() const;
    double HighestHz() const;
    double XToFrequency(double x) const;
    void Render(wxPaintEvent& event);
    void Layout(int width, int height);
    void DrawLevelGrid();
    void DrawFrequencyGrid();
    void DrawTrace(const SpectrumTrace& trace);
    void DrawMarks();
    void DrawLines(unsigned mode);

    // The left button drags a marker when pressed on one, else the scale;
    // the wheel widens or narrows the range about the level under it.
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndDrag();
    /// Where a mark's triangle points: just above its level.
    double MarkTip(double level) const;
    int MarkNear(double x, double y) const;
    void TellScaleChanged();
    int draggedMark = -1;
    bool draggingScale = false;
    double dragStartY = 0.0;
    double dragStartTop = 0.0;
};

#endif  // VANTOR_SPECTRUM_CANVAS_H
