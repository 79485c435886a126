/*
 * Turns a TrendHistory into a picture in two steps. AutoScale measures the time span and each
 * series' range, and the result stays in scale, which painting and the conversions between hours
 * and pixels share. Show and HistoryChanged are what renew it, so rows added to the history alter
 * the scale only after HistoryChanged. The cursor is held in hours rather than pixels, so it keeps
 * its moment when the scale or window size changes. A left click becomes hours, then an event, on
 * which a listener can ask for the values there.
 */
#include "trendCanvas.h"

#include <GL/gl.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

#include "colours.h"
#include "common/plotDrawing.h"

wxDEFINE_EVENT(VANTOR_TREND_CURSOR_MOVED, wxCommandEvent);

namespace {

const wxColour kGrid(84, 84, 84);
const wxColour kCursor(214, 122, 255);
constexpr int kDivisionsX = 10;
constexpr int kDivisionsY = 8;
/// Window pixels between the plot and the canvas's edges.
constexpr int kMargin = 6;
/// The least span of a reading's scale, as a fraction of its largest size.
constexpr double kLeastSpan = 0.02;

}  // namespace

// A series without points keeps its range at 0 to 0 with any false, which Render skips.
TrendScale AutoScale(const TrendHistory& history) {
    TrendScale scale;
    scale.ranges.resize(history.Readings());
    bool anyTime = false;
    for (std::size_t r = 0; r < history.Readings(); ++r) {
        TrendScale::Range& range = scale.ranges[r];
        for (const TrendPoint& p : history.Series(r)) {
            // The first point replaces the initial 0 instead of being compared with it: readings
            // of 5 to 6 would otherwise span 0 to 6.
            range.low = range.any ? std::min(range.low, p.value) : p.value;
            range.high = range.any ? std::max(range.high, p.value) : p.value;
            range.any = true;
            scale.firstHours = anyTime ? std::min(scale.firstHours, p.hours) : p.hours;
            scale.lastHours = anyTime ? std::max(scale.lastHours, p.hours) : p.hours;
            anyTime = true;
        }
        // A steady reading's last digits would fill the plot: it spans at
        // least a fiftieth of its size, about its middle.
        const double least =
            std::max(kLeastSpan * std::max(std::fabs(range.low), std::fabs(range.high)), 1e-12);
        // A constant 5 has a least span of 0.1 and gets 4.95 to 5.05. The floor of 1e-12 keeps a
        // constant 0 from leaving a span of zero, by which Render would divide.
        if (range.any && range.high - range.low < least) {
            const double middle = (range.low + range.high) / 2;
            range.low = middle - least / 2;
            range.high = middle + least / 2;
        }
    }
    // With no points, or all at one time, the span becomes one second, so that HoursToX never
    // divides by zero.
    if (!(scale.lastHours > scale.firstHours))
        scale.lastHours = scale.firstHours + 1.0 / 3600;
    return scale;
}

TrendCanvas::TrendCanvas(wxWindow* parent)
    : wxGLCanvas(parent, wxID_ANY, kPlotCanvasAttributes, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE) {
    context = new wxGLContext(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TrendCanvas::Render, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Refresh(false); });
    Bind(wxEVT_LEFT_DOWN, &TrendCanvas::OnLeftDown, this);
}

TrendCanvas::~TrendCanvas() {
    delete context;
}

// A null history leaves just the grid. The old cursor is dropped, as its time belonged to the
// earlier plot; no event tells of that.
void TrendCanvas::Show(const TrendHistory* shown, std::vector<wxColour> seriesColours) {
    history = shown;
    colours = std::move(seriesColours);
    cursorPlaced = false;
    HistoryChanged();
}

void TrendCanvas::HistoryChanged() {
    scale = history ? AutoScale(*history) : TrendScale{};
    Refresh(false);
}

bool TrendCanvas::CursorHours(double* hours) const {
    *hours = cursorHours;
    return cursorPlaced;
}

// The time is taken as given, even outside the span. Handlers run before this returns and already
// find the new cursor in place.
void TrendCanvas::SetCursorHours(double hours) {
    cursorHours = hours;
    cursorPlaced = true;
    Refresh(false);
    wxCommandEvent moved(VANTOR_TREND_CURSOR_MOVED, GetId());
    moved.SetEventObject(this);
    ProcessWindowEvent(moved);
}

bool TrendCanvas::ValueAtCursor(std::size_t reading, double* value) const {
    if (!cursorPlaced || !history || reading >= history->Readings())
        return false;
    const std::vector<TrendPoint>& points = history->Series(reading);
    if (points.empty())
        return false;
    // The binary search relies on points in ascending time. It finds the first at or after the
    // cursor, and the one before wins only if strictly nearer: with points at 1 h and 2 h, 1.4
    // gives the first and 1.5 the second. Past the last point, the last is taken.
    const auto after = std::lower_bound(points.begin(), points.end(), cursorHours,
                                        [](const TrendPoint& p, double h) { return p.hours < h; });
    auto nearest = after == points.end() ? after - 1 : after;
    if (after != points.begin() && after != points.end() &&
        cursorHours - (after - 1)->hours < after->hours - cursorHours)
        nearest = after - 1;
    *value = nearest->value;
    return true;
}

int TrendCanvas::HoursToX(double hours) const {
    const double width = std::max(1, GetSize().x - 2 * kMargin);
    const double fraction = (hours - scale.firstHours) / (scale.lastHours - scale.firstHours);
    return kMargin + static_cast<int>(std::lround(fraction * width));
}

// The inverse of HoursToX, except that clicks in the margins are clamped to the ends of the span.
// On a canvas 212 pixels wide the plot has 200, so x = 56 lies a quarter of the way along.
double TrendCanvas::XToHours(int x) const {
    const double width = std::max(1, GetSize().x - 2 * kMargin);
    const double fraction = std::clamp((x - kMargin) / width, 0.0, 1.0);
    return scale.firstHours + fraction * (scale.lastHours - scale.firstHours);
}

void TrendCanvas::OnLeftDown(wxMouseEvent& event) {
    if (history)
        SetCursorHours(XToHours(event.GetX()));
    event.Skip();
}

void TrendCanvas::Render(wxPaintEvent&) {
    wxPaintDC paintDC(this);  // the toolkit wants one in every paint handler
    if (!IsShown())
        return;
    SetCurrent(*context);
    const double factor = GetContentScaleFactor();
    // The viewport counts physical pixels, while the projection below stays in window pixels, so
    // drawing and mouse positions agree on scaled displays.
    const int width = static_cast<int>(GetSize().x * factor);
    const int height = static_cast<int>(GetSize().y * factor);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Window pixels, y down, as mouse events count them.
    glOrtho(0, GetSize().x, GetSize().y, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const wxColour background = GraphBackground();
    glClearColor(background.Red() / 255.f, background.Green() / 255.f, background.Blue() / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);

    const double left = kMargin, top = kMargin;
    const double right = std::max(left + 1, GetSize().x - double(kMargin));
    const double bottom = std::max(top + 1, GetSize().y - double(kMargin));
    UseColour(kGrid);
    glBegin(GL_LINES);
    for (int i = 0; i <= kDivisionsX; ++i) {
        const double x = left + (right - left) * i / kDivisionsX;
        glVertex2d(x, top);
        glVertex2d(x, bottom);
    }
    for (int i = 0; i <= kDivisionsY; ++i) {
        const double y = top + (bottom - top) * i / kDivisionsY;
        glVertex2d(left, y);
        glVertex2d(right, y);
    }
    glEnd();

    if (history) {
        // The scale may be older than the history if that was reset to more readings since; series
        // it has no range for wait for HistoryChanged.
        for (std::size_t r = 0; r < history->Readings() && r < scale.ranges.size(); ++r) {
            const TrendScale::Range& range = scale.ranges[r];
            if (!range.any)
                continue;
            UseColour(r < colours.size() ? colours[r] : *wxWHITE);
            const std::vector<TrendPoint>& points = history->Series(r);
            // A line strip of one vertex draws nothing, so a lone first point is drawn as a dot.
            glBegin(points.size() == 1 ? GL_POINTS : GL_LINE_STRIP);
            for (const TrendPoint& p : points) {
                const double fy = (p.value - range.low) / (range.high - range.low);
                glVertex2d(HoursToX(p.hours), bottom - fy * (bottom - top));
            }
            glEnd();
        }
    }
    if (cursorPlaced) {
        UseColour(kCursor);
        glBegin(GL_LINES);
        glVertex2d(HoursToX(cursorHours), top);
        glVertex2d(HoursToX(cursorHours), bottom);
        glEnd();
    }
    glFlush();
    SwapBuffers();
    ++frames;
}
