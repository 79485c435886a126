// The logger's trend plot: every logged reading against time in hours on an
// OpenGL canvas of its own, each scaled to its own range (autoscale), and a
// cursor the left button puts at a time.
#ifndef VANTOR_TREND_CANVAS_H
#define VANTOR_TREND_CANVAS_H

#include <wx/colour.h>
#include <wx/glcanvas.h>

#include <vector>

#include "trendHistory.h"

/// Raised on the canvas (a command event, so its parents see it) when the
/// cursor has moved.
wxDECLARE_EVENT(VANTOR_TREND_CURSOR_MOVED, wxCommandEvent);

/// The time span and each series' value range the plot spans.
struct TrendScale {
    double firstHours = 0.0;
    double lastHours = 0.0;
    struct Range {
        double low = 0.0;
        double high = 0.0;
        bool any = false;  ///< false while the series has no point
    };
    std::vector<Range> ranges;
};

/// The span of `history` and each series' range, widened about its middle
/// to at least 2 % of the series' size, so that a steady reading's noise
/// does not fill the plot and a constant one is a line in the middle.
TrendScale AutoScale(const TrendHistory& history);

class TrendCanvas : public wxGLCanvas {
public:
    explicit TrendCanvas(wxWindow* parent);
    ~TrendCanvas() override;

    /// Draws `history` (which must outlive the canvas) in `colours`, one per
    /// series, scaled afresh.
    void Show(const TrendHistory* history, std::vector<wxColour> colours);
    /// After rows were added to the history shown.
    void HistoryChanged();
    const TrendScale& Scale() const { return scale; }

    /// The cursor's time in hours; false while none is placed.
    bool CursorHours(double* hours) const;
    void SetCursorHours(double hours);
    /// The value of series `reading` at the cursor: its nearest point.
    bool ValueAtCursor(std::size_t reading, double* value) const;
    /// Where a time falls, in window pixels (mouse events' coordinates).
    int HoursToX(double hours) const;

    wxGLContext* context;
    unsigned frames = 0;  ///< paints drawn, for tests that wait for a fresh frame

private:
    const TrendHistory* history = nullptr;
    std::vector<wxColour> colours;
    TrendScale scale;
    bool cursorPlaced = false;
    double cursorHours = 0.0;

    double XToHours(int x) const;
    void Render(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
};

#endif  // VANTOR_TREND_CANVAS_H
