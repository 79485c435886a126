/*
 * Draws spectrum traces with their grids, labels and markers in OpenGL, and turns mouse drags and
 * the wheel into marker moves and scale changes. SetPicture() and SetScale() only store what they
 * get and ask for a repaint; Render() then lays out the plot and draws all of it. Drawing and
 * mouse handling share the plot's edges, in device pixels with y growing downwards, and the same
 * conversions between them and frequency and level. The edges are those of the last paint. A
 * marker drag is only reported to the owner, whereas a scale drag or wheel turn changes the scale
 * here and is reported afterwards.
 */
#include "spectrumCanvas.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "colours.h"
#include "common/plotAxis.h"
#include "common/plotDrawing.h"
#include "screenScale.h"

// Carries the marker's index in the picture as its int and the bin under the pointer as its extra
// long.
wxDEFINE_EVENT(VANTOR_SPECTRUM_MARKER_DRAGGED, wxCommandEvent);
// Sent for a drag or a wheel turn but not by SetScale(), so an owner may answer it with SetScale()
// without going round in a loop.
wxDEFINE_EVENT(VANTOR_SPECTRUM_SCALE_CHANGED, wxCommandEvent);

namespace {

// Lengths in 96-dpi pixels.
constexpr double kLeftMargin = 58;
constexpr double kRightMargin = 18;
constexpr double kTopMargin = 22;
constexpr double kBottomMargin = 24;
constexpr double kLabelGap = 4;
constexpr double kMarkHalf = 5;      ///< half the width of a marker's triangle
constexpr double kGrabDistance = 8;  ///< how near a press must come to a marker to take it
/// Grid lines at least this far apart.
constexpr double kLevelLineSpacing = 28;
// Wider than for levels, as frequency labels stand side by side and not one above another.
constexpr double kFrequencyLineSpacing = 90;
/// The wheel widens or narrows the range by this much a notch.
constexpr double kWheelFactor = 1.25;

const wxColour kBorder(160, 160, 160);
const wxColour kGrid(84, 84, 84);

/// `value` held in [low, high]; `low` wins where the range is empty (a
/// canvas too small for what it draws).
double Within(double value, double low, double high) {
    // std::clamp is undefined when `low` is above `high`, hence min first and max last.
    return std::max(low, std::min(value, high));
}

/// `value` in units of `prefixValue` (1, 1e3, 1e-3…) with the decimals a
/// step of `step` needs, its prefix and unit after it; a full stop whatever
/// the locale.
std::string AxisText(double value, double step, double prefixValue, const char* prefix, const char* unit) {
    const double scaled = value / prefixValue;
    // A step of 500 Hz shown in kHz is 0.5, whose -log10 is 0.3: one decimal, and 1500 reads "1.5
    // kHz". The 1e-9 keeps a step of exactly 0.1 from rounding up to two decimals. Steps of 1 and
    // more get none.
    const int decimals =
        std::clamp(static_cast<int>(std::ceil(-std::log10(step / prefixValue) - 1e-9)), 0, 6);
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(scaled) < 1e-12 ? 0.0 : scaled,
                                   std::chars_format::fixed, decimals)
                         .ptr;
    std::string text(digits, end);
    // Whatever shows only zeros, such as "0.00" or "-0.0", becomes a plain "0" without a unit.
    if (text.find_first_not_of("-0.") == std::string::npos)
        return "0";
    // Decibel labels have neither prefix nor unit and must not end in a space.
    if (*unit || *prefix)
        text += std::string(" ") + prefix + unit;
    return text;
}

/// The SI prefix for values up to `largest`: its factor and name.
std::pair<double, const char*> PrefixFor(double largest) {
    static const std::pair<double, const char*> prefixes[] = {
        {1e6, "M"}, {1e3, "k"}, {1.0, ""}, {1e-3, "m"}, {1e-6, "\xc2\xb5"}};
    // The largest factor comes first, so the first that fits is the one wanted: 2500 takes "k" and
    // 0.05 takes "m".
    for (const auto& p : prefixes) {
        if (largest >= p.first)
            return p;
    }
    // Values below 1e-6, zero among them, use the smallest prefix.
    return prefixes[4];
}

}  // namespace

SpectrumCanvas::SpectrumCanvas(wxWindow* parent)
    : wxGLCanvas(parent, wxID_ANY, kPlotCanvasAttributes, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE) {
    // Owned here and deleted in the destructor; Render() makes it current before it draws.
    context = new wxGLContext(this);
    // Tells the toolkit that the paint handler covers the whole canvas, so the background is not
    // erased first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SpectrumCanvas::Render, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Refresh(false); });
    Bind(wxEVT_LEFT_DOWN, &SpectrumCanvas::OnLeftDown, this);
    Bind(wxEVT_MOTION, &SpectrumCanvas::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &SpectrumCanvas::OnLeftUp, this);
    Bind(wxEVT_MOUSEWHEEL, &SpectrumCanvas::OnWheel, this);
    // The toolkit requires this handler of a window that captures the mouse.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SpectrumCanvas::OnCaptureLost, this);
}

SpectrumCanvas::~SpectrumCanvas() {
    delete context;
}

// `draggedMark` is -1 when no marker is dragged. The cast to int below keeps that comparison
// signed: as an unsigned number, -1 would count as past the end, and a new picture would cut off a
// scale drag.
void SpectrumCanvas::SetPicture(SpectrumPicture newPicture) {
    picture = std::move(newPicture);
    // A marker being dragged may be gone from the new picture.
    if (draggedMark >= static_cast<int>(picture.marks.size()))
        EndDrag();
    Refresh(false);
}

void SpectrumCanvas::SetScale(const SpectrumScale& newScale) {
    scale = newScale;
    Refresh(false);
}

// Device pixels, as glViewport counts them: a canvas 400 wide at a content scale of 1.5 gives 600.
int SpectrumCanvas::graphWidth() const {
    return static_cast<int>(GetSize().x * GetContentScaleFactor());
}

int SpectrumCanvas::graphHeight() const {
    return static_cast<int>(GetSize().y * GetContentScaleFactor());
}

double SpectrumCanvas::LowestHz() const {
    // A logarithmic axis cannot reach 0: it starts at the first bin.
    return picture.logFrequency ? picture.binHz : 0.0;
}

// Bins count from 0, so 1025 bins of 10 Hz end at 10240 Hz. With no bins the answer is 0.
double SpectrumCanvas::HighestHz() const {
    return picture.binHz * static_cast<double>(picture.bins > 0 ? picture.bins - 1 : 0);
}

// On a logarithmic axis from 10 to 1000 Hz, 100 Hz gives log(10) / log(100) = 0.5, the middle of
// the plot. There `hz` must be above 0.
double SpectrumCanvas::FrequencyToX(double hz) const {
    const double low = LowestHz();
    const double high = HighestHz();
    // An empty range would divide by zero below; written this way round, the test catches NaN as
    // well.
    if (!(high > low))
        return plotLeft;
    const double fraction =
        picture.logFrequency ? std::log(hz / low) / std::log(high / low) : (hz - low) / (high - low);
    return plotLeft + fraction * (plotRight - plotLeft);
}

// The inverse of FrequencyToX(), except that an x beside the plot gives the frequency at the
// nearer end, so a marker dragged past the edge stops there.
double SpectrumCanvas::XToFrequency(double x) const {
    const double low = LowestHz();
    const double high = HighestHz();
    const double fraction = std::clamp((x - plotLeft) / (plotRight - plotLeft), 0.0, 1.0);
    return picture.logFrequency ? low * std::pow(high / low, fraction) : low + fraction * (high - low);
}

// With the top at 0, a range of 100 and the plot from y 22 to 422, a level of -25 lies at 122.
// Levels outside the scale give a y outside the plot; callers that mind hold it in themselves.
double SpectrumCanvas::LevelToY(double level) const {
    return plotTop + (scale.top - level) / scale.range * (plotBottom - plotTop);
}

// Whole pixels keep the border and grid sharp. The plot stays at least one pixel wide and high
// however small the canvas, since its width and height are divisors in the conversions.
void SpectrumCanvas::Layout(int width, int height) {
    plotLeft = std::floor(DeviceLength(kLeftMargin));
    plotTop = std::floor(DeviceLength(kTopMargin));
    plotRight = std::max(plotLeft + 1, width - std::floor(DeviceLength(kRightMargin)));
    plotBottom = std::max(plotTop + 1, height - std::floor(DeviceLength(kBottomMargin)));
}

void SpectrumCanvas::Render(wxPaintEvent&) {
    wxPaintDC paintDC(this);  // the toolkit wants one in every paint handler
    if (!IsShown())
        return;
    SetCurrent(*context);
    // Looked up once, at the first paint, because it takes a current context.
    if (!rendererChecked) {
        // Mesa's software renderers leave gaps in smoothed lines.
        smoothLines = !SoftwareRenderer();
        rendererChecked = true;
    }
    // BeginFrame() and the Flush() near the end enclose the frame's labels; SizeOf() and Draw()
    // are called between them.
    labels.BeginFrame(GetContentScaleFactor());
    const int width = graphWidth();
    const int height = graphHeight();
    Layout(width, height);

    const wxColour background = GraphBackground();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts y 0 at the top, so that GL, the layout and the mouse use the same coordinates.
    gluOrtho2D(0, width, height, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(static_cast<GLfloat>(DeviceLength(1)));

    DrawLevelGrid();
    // With fewer than two bins there is no frequency range to divide, so the grid, traces and
    // markers are left out and only the level grid and border show.
    if (picture.binHz > 0 && picture.bins > 1)
        DrawFrequencyGrid();
    UseColour(kBorder);
    vertices.assign({static_cast<float>(plotLeft), static_cast<float>(plotTop), static_cast<float>(plotRight),
                     static_cast<float>(plotTop), static_cast<float>(plotRight),
                     static_cast<float>(plotBottom), static_cast<float>(plotLeft),
                     static_cast<float>(plotBottom)});
    DrawLines(GL_LINE_LOOP);

    if (picture.binHz > 0 && picture.bins > 1) {
        // glScissor measures from the bottom of the canvas: with a height of 400 and plotBottom at
        // 376, the box starts at 24.
        glScissor(static_cast<int>(plotLeft), static_cast<int>(height - plotBottom),
                  static_cast<int>(plotRight - plotLeft), static_cast<int>(plotBottom - plotTop));
        glEnable(GL_SCISSOR_TEST);
        if (smoothLines) {
            // Smoothed lines carry their edges in alpha, which shows only with blending on.
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        for (const SpectrumTrace& trace : picture.traces)
            DrawTrace(trace);
        // Switched off before the markers, whose names may reach past the plot's edge and would be
        // cut.
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        DrawMarks();
    }
    labels.Flush();
    glFlush();
    SwapBuffers();
    ++frames;
}

// `vertices` holds x and y in turn, so half its size is the number of points. GL reads the vector
// in place, so it must not change before glDrawArrays returns.
void SpectrumCanvas::DrawLines(unsigned mode) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SpectrumCanvas::DrawLevelGrid() {
    const double height = plotBottom - plotTop;
    // The levels that the least line spacing covers, made a round number: a range of 100 over 400
    // pixels, at 28 pixels a line, asks for a step of about 7.
    const double step = RoundStep(scale.range * DeviceLength(kLevelLineSpacing) / height);
    const double bottomLevel = scale.top - scale.range;
    // One prefix for the whole axis, taken from whichever end is further from zero, so that the
    // labels compare at a glance.
    const auto prefix = picture.decibels ? std::make_pair(1.0, "")
                                         : PrefixFor(std::max(std::fabs(scale.top), std::fabs(bottomLevel)));
    vertices.clear();
    std::vector<std::pair<double, std::string>> texts;
    // Starts at the lowest multiple of the step in view: a bottom of -73 with a step of 10 starts
    // at -70. The small allowance at the top keeps the last line when the added steps have drifted
    // slightly.
    for (double level = std::ceil(bottomLevel / step) * step; level <= scale.top + step * 1e-9;
         level += step) {
        const double y = std::round(LevelToY(level));
        vertices.insert(vertices.end(), {static_cast<float>(plotLeft), static_cast<float>(y),
                                         static_cast<float>(plotRight), static_cast<float>(y)});
        // Kept aside so that the lines go out in one draw and the text comes after them.
        texts.emplace_back(y,
                           AxisText(level, step, prefix.first, prefix.second, picture.decibels ? "" : "V"));
    }
    UseColour(kGrid);
    DrawLines(GL_LINES);
    const double gap = DeviceLength(kLabelGap);
    for (const auto& [y, text] : texts) {
        const LabelAtlas::Size label = labels.SizeOf(text);
        // Ends just left of the plot, centred on its line.
        labels.Draw(text, plotLeft - gap - label.width, y - label.height / 2.0);
    }
    labels.Draw(picture.unit, gap, gap);
}

void SpectrumCanvas::DrawFrequencyGrid() {
    const double low = LowestHz();
    const double high = HighestHz();
    const double width = plotRight - plotLeft;
    const double gap = DeviceLength(kLabelGap);
    std::vector<std::pair<double, std::string>> texts;
    vertices.clear();
    // Returns the rounded x, so that a label is centred on the line as drawn.
    auto line = [&](double hz) {
        const double x = std::round(FrequencyToX(hz));
        vertices.insert(vertices.end(), {static_cast<float>(x), static_cast<float>(plotTop),
                                         static_cast<float>(x), static_cast<float>(plotBottom)});
        return x;
    };
    if (picture.logFrequency) {
        // A line at every 1 … 9 of each decade; labels at its 1, and at 2
        // and 5 where a decade is wide enough for them.
        const double decadeWidth = width / std::log10(high / low);
        // Between 1, 2, 5 and 10 lie three gaps of roughly equal width on a logarithmic axis,
        // hence three spacings to a decade.
        const bool labelTwoAndFive = decadeWidth > 3 * DeviceLength(kFrequencyLineSpacing);
        // Starts at the decade at or below the lowest frequency: from 40 Hz it starts at 10, and
        // the test inside drops 10, 20 and 30. The tolerance there keeps lines that fall right on
        // either end.
        for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10) {
            for (int m = 1; m <= 9; ++m) {
                const double hz = m * decade;
                if (hz < low * (1 - 1e-9) || hz > high * (1 + 1e-9))
                    continue;
                const double x = line(hz);
                if (m == 1 || (labelTwoAndFive && (m == 2 || m == 5))) {
                    const auto prefix = PrefixFor(hz);
                    // The value serves as its own step, which gives just the decimals it needs:
                    // 2000 reads "2 kHz".
                    texts.emplace_back(x, AxisText(hz, hz, prefix.first, prefix.second, "Hz"));
                }
            }
        }
    } else {
        const double step = RoundStep((high - low) * DeviceLength(kFrequencyLineSpacing) / width);
        const auto prefix = PrefixFor(high);
        for (double hz = 0.0; hz <= high * (1 + 1e-9); hz += step)
            texts.emplace_back(line(hz), AxisText(hz, step, prefix.first, prefix.second, "Hz"));
    }
    UseColour(kGrid);
    DrawLines(GL_LINES);
    double freeFrom = -1e9;  // labels never overlap: one that would is left out
    for (const auto& [x, text] : texts) {
        const LabelAtlas::Size label = labels.SizeOf(text);
        // Labels at the ends of the axis are shifted inwards so that they stay on the canvas. The
        // overlap test relies on `texts` running from left to right, as both branches above fill
        // it.
        const double left = Within(x - label.width / 2.0, 0.0, graphWidth() - label.width - 1.0);
        if (left < freeFrom)
            continue;
        labels.Draw(text, left, plotBottom + gap);
        // A label 40 wide at 100 with a gap of 4 keeps the next one out until 148.
        freeFrom = left + label.width + 2 * gap;
    }
}

void SpectrumCanvas::DrawTrace(const SpectrumTrace& trace) {
    // A peak detector: of the bins that fall on one pixel column, the
    // highest is drawn, so that no peak is lost however many bins a column
    // holds.
    vertices.clear();
    // Points beyond the scale are held two pixels outside the plot, where the scissor box hides
    // them, so the trace leaves the picture and does not run along its edge.
    const double low = plotTop - 2;
    const double high = plotBottom + 2;
    // No real column has this value, so the first bin starts a new point and vertices.back() is
    // not reached while the vector is empty.
    long column = std::numeric_limits<long>::min();
    // Bin 0 is 0 Hz, which has no place on a logarithmic axis.
    const std::size_t first = picture.logFrequency ? 1 : 0;
    for (std::size_t k = first; k < trace.levels.size() && k < picture.bins; ++k) {
        const double x = FrequencyToX(static_cast<double>(k) * picture.binHz);
        const double level = trace.levels[k];
        // A level that is not finite, such as the logarithm of zero, drops below the bottom edge.
        const double y = std::isfinite(level) ? Within(LevelToY(level), low, high) : high;
        const long here = static_cast<long>(std::floor(x));
        // x rises with k, so the bins of one column follow each other. Bins at y 80, 60 and 70
        // leave a single point at 60, the smaller y being the higher level; its x moves along, so
        // that the point stays at the peak's own bin.
        if (here == column) {
            float& lastY = vertices.back();
            if (y < lastY) {
                lastY = static_cast<float>(y);
                vertices[vertices.size() - 2] = static_cast<float>(x);
            }
            continue;
        }
        column = here;
        vertices.push_back(static_cast<float>(x));
        vertices.push_back(static_cast<float>(y));
    }
    UseColour(trace.colour);
    DrawLines(GL_LINE_STRIP);
}

void SpectrumCanvas::DrawMarks() {
    const double half = DeviceLength(kMarkHalf);
    // One batch of triangles: a software renderer pays for every draw.
    glBegin(GL_TRIANGLES);
    for (const SpectrumMark& mark : picture.marks) {
        const auto trace = std::find_if(picture.traces.begin(), picture.traces.end(),
                                        [&](const SpectrumTrace& t) { return t.input == mark.input; });
        // A marker takes its trace's colour, so one whose input has no trace in the picture gets
        // no triangle.
        if (trace == picture.traces.end() || !std::isfinite(mark.level))
            continue;
        const double x = FrequencyToX(mark.hz);
        const double tip = MarkTip(mark.level);
        UseColour(trace->colour);
        // y grows downwards, so this is a triangle standing on its tip, as high as it is wide,
        // pointing at the trace.
        glVertex2d(x - half, tip - 2 * half);
        glVertex2d(x + half, tip - 2 * half);
        glVertex2d(x, tip);
    }
    glEnd();
    // The names wait for glEnd, since little besides colours and vertices is allowed inside a
    // batch. Inputs count from 0 here and from 1 in the name: marker 2 of input 0 is named as 1
    // and M2.
    for (const SpectrumMark& mark : picture.marks) {
        if (!std::isfinite(mark.level))
            continue;
        // The input's number too: two inputs' markers 1 would read alike.
        const std::string name = std::to_string(mark.input + 1) + "\xc2\xb7M" + std::to_string(mark.number);
        const double tip = MarkTip(mark.level);
        labels.Draw(name, FrequencyToX(mark.hz) + half + 1,
                    tip - 2 * half - labels.SizeOf(name).height / 2.0);
    }
}

bool SpectrumCanvas::MarkAt(std::size_t index, double* x, double* y) const {
    if (index >= picture.marks.size() || !(picture.binHz > 0))
        return false;
    const SpectrumMark& mark = picture.marks[index];
    if (!std::isfinite(mark.level))
        return false;
    // The tip is the triangle's lowest point and its top lies two halves higher, so one half up is
    // the middle, from which MarkNear() measures.
    const double half = DeviceLength(kMarkHalf);
    *x = FrequencyToX(mark.hz);
    *y = MarkTip(mark.level) - half;
    return true;
}

double SpectrumCanvas::MarkTip(double level) const {
    // Just above the point, held inside the plot.
    const double half = DeviceLength(kMarkHalf);
    // The upper limit leaves room for the whole triangle: with plotTop at 22 and a half of 5, the
    // tip goes no higher than 32.
    return Within(LevelToY(level) - half / 2, plotTop + 2 * half, plotBottom);
}

int SpectrumCanvas::MarkNear(double x, double y) const {
    // Starting from the grab distance rules out markers further away. On a tie the later marker
    // wins, which is the one drawn on top.
    double best = DeviceLength(kGrabDistance);
    int nearest = -1;
    for (std::size_t i = 0; i < picture.marks.size(); ++i) {
        double markX = 0.0;
        double markY = 0.0;
        if (!MarkAt(i, &markX, &markY))
            continue;
        const double distance = std::hypot(x - markX, y - markY);
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

void SpectrumCanvas::OnLeftDown(wxMouseEvent& event) {
    // The mouse comes in the toolkit's units and the plot's edges in device pixels.
    const double s = GetContentScaleFactor();
    const double x = event.GetX() * s;
    const double y = event.GetY() * s;
    // Layout() leaves the right edge beyond the left one, so this can hold only before the first
    // paint.
    if (plotRight <= plotLeft)
        return;
    // A marker within reach goes before the scale; only a press inside the plot and away from the
    // markers drags the scale.
    draggedMark = picture.binHz > 0 ? MarkNear(x, y) : -1;
    draggingScale = draggedMark < 0 && x >= plotLeft && x <= plotRight && y >= plotTop && y <= plotBottom;
    // OnMotion() works from these starting values rather than from its last step, so errors do not
    // add up. With a range of 100 over 400 pixels, 40 pixels down raises the top by 10.
    dragStartY = y;
    dragStartTop = scale.top;
    // Held for the drag, so that a release outside the canvas still ends it.
    if ((draggedMark >= 0 || draggingScale) && !HasCapture())
        CaptureMouse();
}

void SpectrumCanvas::OnMotion(wxMouseEvent& event) {
    if (draggedMark < 0 && !draggingScale)
        return;
    // The button was let go without a release arriving here, so the drag ends now.
    if (!event.LeftIsDown()) {
        EndDrag();
        return;
    }
    const double s = GetContentScaleFactor();
    if (draggedMark >= 0) {
        // Rounded to the nearest bin and held within those shown: at 10 Hz a bin, 47 Hz is bin 5.
        const double hz = XToFrequency(event.GetX() * s);
        const long lowest = picture.logFrequency ? 1 : 0;
        const long bin =
            std::max(lowest, std::min(std::lround(hz / picture.binHz), static_cast<long>(picture.bins) - 1));
        wxCommandEvent dragged(VANTOR_SPECTRUM_MARKER_DRAGGED, GetId());
        dragged.SetEventObject(this);
        dragged.SetInt(draggedMark);
        dragged.SetExtraLong(bin);
        // Handlers run before this returns and may call SetPicture(), so the marks and the drag
        // may have changed by then; nothing after it uses them.
        ProcessWindowEvent(dragged);
        return;
    }
    // The picture follows the pointer: dragged down, higher levels come
    // into view.
    scale.top = dragStartTop + (event.GetY() * s - dragStartY) / (plotBottom - plotTop) * scale.range;
    Refresh(false);
    TellScaleChanged();
}

void SpectrumCanvas::OnLeftUp(wxMouseEvent&) {
    EndDrag();
}

void SpectrumCanvas::OnWheel(wxMouseEvent& event) {
    if (plotBottom <= plotTop || event.GetWheelRotation() == 0 ||
        event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    // Fine wheels send parts of a notch: a rotation of 60 with a delta of 120 is half a notch.
    const double notches = static_cast<double>(event.GetWheelRotation()) / event.GetWheelDelta();
    // Over a margin, the nearer edge of the plot counts as the pointer's place.
    const double y = Within(event.GetY() * GetContentScaleFactor(), plotTop, plotBottom);
    // The level under the pointer stays where it is; up narrows the range.
    const double level = scale.top - (y - plotTop) / (plotBottom - plotTop) * scale.range;
    // One notch up gives 0.8. With the top at 0, a range of 100 and the pointer a quarter of the
    // way down, at -25, the new top is -5 and the new range 80, which leaves -25 a quarter of the
    // way down.
    const double factor = std::pow(kWheelFactor, -notches);
    scale.top = level + (scale.top - level) * factor;
    scale.range *= factor;
    Refresh(false);
    TellScaleChanged();
}

// Not EndDrag(): the capture is already gone, and only the drag's own state is left to clear.
void SpectrumCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {
    draggedMark = -1;
    draggingScale = false;
}

// Also called when nothing is being dragged, by a plain release for one. The toolkit objects to
// releasing a mouse that is not held, hence the test.
void SpectrumCanvas::EndDrag() {
    draggedMark = -1;
    draggingScale = false;
    if (HasCapture())
        ReleaseMouse();
}

// The event carries no values, so a listener reads the scale from the canvas. As a command event
// it also travels up to the parent windows.
void SpectrumCanvas::TellScaleChanged() {
    wxCommandEvent changed(VANTOR_SPECTRUM_SCALE_CHANGED, GetId());
    changed.SetEventObject(this);
    ProcessWindowEvent(changed);
}
