/*
 * Draws the response traces with OpenGL in one or two panes and turns the mouse into zoom and
 * cursor frequencies. SetPicture and the zoom only store state and ask for a repaint; Render lays
 * out the panes, and DrawPane fits each one's axes, then draws grid, markers, curves and cursor.
 * Render also leaves behind frequencyPane and frequencyPlotShown, which the mouse handlers use to
 * turn pixels into hertz, so they answer for the last painted frame. The drawing helpers share one
 * vertex buffer, which each fills afresh before drawing.
 */
#include "responseCanvas.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

#include "colours.h"
#include "common/plotAxis.h"
#include "common/plotDrawing.h"
#include "screenScale.h"

// Sent by OnMotion with the frequency under the pointer, in hertz, as the event's string.
wxDEFINE_EVENT(VANTOR_RESPONSE_CURSOR_MOVED, wxCommandEvent);

namespace {

// Lengths in 96-dpi pixels.
constexpr double kLeftMargin = 62;
constexpr double kRightMargin = 16;
constexpr double kTopMargin = 20;
constexpr double kBottomMargin = 24;
constexpr double kPaneGap = 30;
constexpr double kLabelGap = 4;
constexpr double kLineSpacing = 30;  ///< value grid lines at least this far apart
constexpr double kMarkHalf = 3;      ///< half a low-SNR point's cross
// One wheel notch changes the shown span by this factor.
constexpr double kWheelFactor = 1.25;

const wxColour kBorder(160, 160, 160);
const wxColour kGrid(84, 84, 84);

/// The SI prefix for values up to `largest`: its factor and name.
std::pair<double, const char*> PrefixFor(double largest) {
    // Ordered from large to small, so the first factor not above the value wins: 2500 gets k,
    // 0.0004 gets the micro sign.
    static const std::pair<double, const char*> prefixes[] = {{1e6, "M"},  {1e3, "k"},         {1.0, ""},
                                                              {1e-3, "m"}, {1e-6, "\xc2\xb5"}, {1e-9, "n"}};
    for (const auto& p : prefixes) {
        if (largest >= p.first)
            return p;
    }
    // Anything below 1e-9, zero included, ends up with the smallest prefix.
    return prefixes[5];
}

/// `value` with the decimals a step of `step` needs, in the prefix fitting
/// `largest`; a full stop whatever the locale.
std::string AxisText(double value, double step, double largest, const char* unit) {
    const auto [factor, prefix] = PrefixFor(largest);
    // A step of 0.0005 s on an axis up to 0.002 s is 0.5 in milliseconds, which needs one decimal:
    // 0.0015 reads 1.5 ms. The 1e-9 keeps a rounding error in the logarithm from adding a decimal
    // to a step of exactly 0.1.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step / factor) - 1e-9)), 0, 6);
    char digits[64];
    // Adding up steps across zero can leave a tiny remainder instead of zero.
    const double scaled = std::fabs(value / factor) < 1e-12 ? 0.0 : value / factor;
    const auto end =
        std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::fixed, decimals).ptr;
    std::string text(digits, end);
    // A value that rounds to nothing would otherwise read 0.0 or even -0.0.
    if (text.find_first_not_of("-0.") == std::string::npos)
        text = "0";
    // Without a unit the prefix is dropped as well, so such an axis must pass a `largest` whose
    // factor is 1, as DrawGrid does with 1.0.
    if (*unit)
        text += std::string(" ") + prefix + unit;
    return text;
}

/// The least an axis spans, so that the last digits of a steady gain, phase
/// or delay (noise, converter steps) never fill the plot: in dB, in degrees,
/// and for a group delay as a fraction of its largest size.
constexpr double kLeastGainSpanDb = 1.0;
constexpr double kLeastPhaseSpanDeg = 5.0;
constexpr double kLeastDelayFraction = 0.2;

/// The least span of an axis showing `values`: its `least` and `fraction`.
std::pair<double, double> LeastSpanOf(std::vector<double> ResponseTrace::*values) {
    // The member pointer tells which quantity the axis shows. Hertz and the Nyquist parts have no
    // least span.
    if (values == &ResponseTrace::gainDb)
        return {kLeastGainSpanDb, 0.0};
    if (values == &ResponseTrace::phaseDeg)
        return {kLeastPhaseSpanDeg, 0.0};
    if (values == &ResponseTrace::groupDelayS)
        return {0.0, kLeastDelayFraction};
    return {0.0, 0.0};
}

/// The finite values' extent, widened to whole steps with a margin; (−1, 1)
/// around a lone value, and (0, 1) with none. At least `least`, and at least
/// `fraction` of the largest size, wide, about its middle.
std::pair<double, double> Extent(const std::vector<const std::vector<double>*>& series,
                                 std::pair<double, double> leastSpan = {0.0, 0.0}) {
    // Starting inverted, the pair stays inverted when no finite value turns up, which the test
    // after the loop detects.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const std::vector<double>* values : series) {
        for (double v : *values) {
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    if (!(low <= high))
        return {0.0, 1.0};
    const double least =
        std::max(leastSpan.first, leastSpan.second * std::max(std::fabs(low), std::fabs(high)));
    // Delays from 10.0 to 10.1 ms span 0.1 ms, less than a fifth of 10.1, so the axis becomes 2.02
    // ms wide: 9.04 to 11.06 ms.
    if (high - low < least) {
        const double middle = (low + high) / 2;
        return {middle - least / 2, middle + least / 2};
    }
    const double span = high - low;
    // Values from -40 to 0 get 2 on each side. A zero span must still be widened, since the pane's
    // mapping divides by it: a lone 50 with no least span gives 45 to 55.
    const double margin = span > 0 ? span * 0.05 : std::max(1.0, std::fabs(high) * 0.1);
    return {low - margin, high + margin};
}

}  // namespace

double ResponseCanvas::Pane::X(double x) const {
    // On a log axis equal ratios take equal widths: 100 lies halfway between 10 and 1000. The
    // value and both limits must then be positive. Values beyond the limits map outside the pane
    // and are left to the scissor.
    const double fraction = logX ? std::log(x / xLow) / std::log(xHigh / xLow) : (x - xLow) / (xHigh - xLow);
    return left + fraction * (right - left);
}

double ResponseCanvas::Pane::Y(double y) const {
    // Pixels count downwards, so the low end sits at the bottom.
    return bottom - (y - yLow) / (yHigh - yLow) * (bottom - top);
}

ResponseCanvas::ResponseCanvas(wxWindow* parent)
    : wxGLCanvas(parent, wxID_ANY, kPlotCanvasAttributes, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE) {
    context = new wxGLContext(this);
    // The whole window is painted by Render; an erase by the toolkit beforehand would only
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ResponseCanvas::Render, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Redraw(); });
    Bind(wxEVT_MOUSEWHEEL, &ResponseCanvas::OnWheel, this);
    Bind(wxEVT_MOTION, &ResponseCanvas::OnMotion, this);
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { ResetZoom(); });
}

ResponseCanvas::~ResponseCanvas() {
    delete context;
}

// An unchanged span keeps the zoom, so a picture replaced while points are still arriving does not
// throw the user back to the full sweep.
void ResponseCanvas::SetPicture(ResponsePicture newPicture) {
    // A new span starts unzoomed.
    if (newPicture.startHz != picture.startHz || newPicture.stopHz != picture.stopHz ||
        newPicture.linearFrequency != picture.linearFrequency)
        zoomLow = zoomHigh = 0.0;
    picture = std::move(newPicture);
    Redraw();
}

void ResponseCanvas::Redraw() {
    // Counts requests, while `frames` counts finished paints: several requests may be served by
    // one paint.
    ++redraws;
    Refresh(false);
}

double ResponseCanvas::LowHz() const {
    // Equal limits mean no zoom, which is how ResetZoom and a new span leave them.
    return zoomHigh > zoomLow ? zoomLow : picture.startHz;
}

double ResponseCanvas::HighHz() const {
    return zoomHigh > zoomLow ? zoomHigh : picture.stopHz;
}

void ResponseCanvas::ZoomFrequency(double hz, double factor) {
    const double low = LowHz();
    const double high = HighHz();
    hz = std::clamp(hz, low, high);
    const bool linear = picture.linearFrequency;
    // The given frequency keeps its place on the axis while the distances to both ends shrink or
    // grow. On a log axis from 10 to 1000, a factor of 0.5 about 100 gives about 31.6 to 316; on a
    // linear one the differences in hertz are halved instead.
    double newLow = linear ? hz + (low - hz) * factor : hz * std::pow(low / hz, factor);
    double newHigh = linear ? hz + (high - hz) * factor : hz * std::pow(high / hz, factor);
    // Never wider than the sweep, never narrower than a thousandth of a decade
    // (of the sweep, on a linear axis).
    newLow = std::max(newLow, picture.startHz);
    newHigh = std::min(newHigh, picture.stopHz);
    const double narrowest = linear ? 1e-3 * (picture.stopHz - picture.startHz) : 0.0;
    // Too narrow a result is refused outright, leaving the present zoom as it is. The log limit is
    // a ratio of about 1.0023 between the ends.
    if (linear ? newHigh - newLow < narrowest : std::log10(newHigh / newLow) < 1e-3)
        return;
    zoomLow = newLow;
    zoomHigh = newHigh;
    Redraw();
}

void ResponseCanvas::ResetZoom() {
    zoomLow = zoomHigh = 0.0;
    Redraw();
}

double ResponseCanvas::FrequencyToX(double hz) const {
    // In the Bode view this is the gain pane, but the phase pane has the same left, right and
    // frequency limits, so the answer holds for both.
    return frequencyPane.X(hz);
}

double ResponseCanvas::XToFrequency(double x) const {
    const Pane& p = frequencyPane;
    // A position in the margins gives the first or last frequency shown. In the middle of a log
    // axis from 10 to 1000 the result is 10 times 100 to the power 0.5, which is 100.
    const double fraction = std::clamp((x - p.left) / (p.right - p.left), 0.0, 1.0);
    return p.logX ? p.xLow * std::pow(p.xHigh / p.xLow, fraction) : p.xLow + fraction * (p.xHigh - p.xLow);
}

std::vector<double> ResponseCanvas::Phases(const ResponseTrace& trace) const {
    // A copy, so the trace keeps its unwrapped phase for when wrapping is switched off.
    std::vector<double> phases = trace.phaseDeg;
    if (picture.wrapPhase) {
        // The remainder lies between -180 and 180: -200 becomes 160 and 190 becomes -170.
        for (double& phase : phases)
            phase = std::remainder(phase, 360.0);
    }
    return phases;
}

int ResponseCanvas::graphWidth() const {
    // The viewport is in device pixels, so the window's size is scaled; the mouse handlers scale
    // their positions alike.
    return static_cast<int>(GetSize().x * GetContentScaleFactor());
}

int ResponseCanvas::graphHeight() const {
    return static_cast<int>(GetSize().y * GetContentScaleFactor());
}

void ResponseCanvas::Render(wxPaintEvent&) {
    wxPaintDC paintDC(this);  // the toolkit wants one in every paint handler
    if (!IsShown())
        return;
    // Needed before any OpenGL call below, the labels' included.
    SetCurrent(*context);
    // Zooming makes new axis texts: the labels start afresh before the
    // texture fills.
    labels.BeginFrame(GetContentScaleFactor());
    const int width = graphWidth();
    const int height = graphHeight();
    const wxColour background = GraphBackground();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped so that y grows downwards, as in window coordinates.
    gluOrtho2D(0, width, height, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(static_cast<GLfloat>(DeviceLength(1)));

    Pane whole;
    whole.left = std::floor(DeviceLength(kLeftMargin));
    whole.top = std::floor(DeviceLength(kTopMargin));
    // At least one pixel stays in each direction when the window is smaller than its margins, so
    // the axis scales never divide by zero.
    whole.right = std::max(whole.left + 1, width - std::floor(DeviceLength(kRightMargin)));
    whole.bottom = std::max(whole.top + 1, height - std::floor(DeviceLength(kBottomMargin)));
    frequencyPlotShown = picture.view == ResponseView::Bode || picture.view == ResponseView::GroupDelay;
    panes.clear();
    switch (picture.view) {
        case ResponseView::Bode: {
            Pane gain = whole;
            Pane phase = whole;
            const double middle = std::round((whole.top + whole.bottom) / 2);
            gain.bottom = middle - std::floor(DeviceLength(kPaneGap) / 2);
            phase.top = middle + std::floor(DeviceLength(kPaneGap) / 2);
            // The frequencies are written only under the lower pane, since both panes share that
            // axis.
            DrawPane(gain, &ResponseTrace::hertz, &ResponseTrace::gainDb, "Hz", "dB", false);
            DrawPane(phase, &ResponseTrace::hertz, &ResponseTrace::phaseDeg, "Hz", "\xc2\xb0", true);
            // Copied only after drawing, because DrawPane fills in the limits and the log flag the
            // mouse handlers need.
            frequencyPane = gain;
            panes = {gain, phase};
            break;
        }
        case ResponseView::GroupDelay:
            DrawPane(whole, &ResponseTrace::hertz, &ResponseTrace::groupDelayS, "Hz", "s", true);
            frequencyPane = whole;
            break;
        case ResponseView::Nyquist:
            DrawPane(whole, &ResponseTrace::real, &ResponseTrace::imaginary, "", "", true);
            break;
        case ResponseView::Nichols:
            DrawPane(whole, &ResponseTrace::phaseDeg, &ResponseTrace::gainDb, "\xc2\xb0", "dB", true);
            break;
    }
    // The single-pane views leave the list empty; their one pane is added here, once its limits
    // are set.
    if (panes.empty())
        panes = {whole};
    labels.Flush();
    glFlush();
    SwapBuffers();
    ++frames;
}

void ResponseCanvas::DrawPane(Pane& pane, Series xs, Series ys, const char* xUnit, const char* yUnit,
                              bool labelX) {
    const bool phaseY = ys == &ResponseTrace::phaseDeg;
    const bool phaseX = xs == &ResponseTrace::phaseDeg;
    std::vector<std::vector<double>> xValues, yValues;
    for (const ResponseTrace& trace : picture.traces) {
        // Wrapping applies wherever phase is an axis: upright in the Bode view, across in the
        // Nichols view.
        xValues.push_back(phaseX ? Phases(trace) : trace.*xs);
        yValues.push_back(phaseY ? Phases(trace) : trace.*ys);
    }
    const bool frequencyX = xs == &ResponseTrace::hertz;
    pane.logX = frequencyX && !picture.linearFrequency;
    std::vector<const std::vector<double>*> ySeries, xSeries;
    for (std::size_t t = 0; t < picture.traces.size(); ++t) {
        xSeries.push_back(&xValues[t]);
        ySeries.push_back(&yValues[t]);
    }
    // Declared outside the branch because ySeries points into it until the value axis has been
    // fitted.
    std::vector<std::vector<double>> shown;
    if (frequencyX) {
        pane.xLow = LowHz();
        pane.xHigh = HighHz();
        // Only what the frequency axis shows sets the value axis.
        shown = yValues;
        // The value axis is fitted to the copies, but the curves are still drawn from yValues, so
        // a line runs on to the pane's edge instead of stopping at the last point inside.
        ySeries.clear();
        for (std::size_t t = 0; t < picture.traces.size(); ++t) {
            for (std::size_t i = 0; i < shown[t].size() && i < picture.traces[t].hertz.size(); ++i) {
                const double hz = picture.traces[t].hertz[i];
                // The tolerance keeps an end point that rounding put just outside the limits.
                // Points left out become NaN, which Extent skips; with none inside, the axis falls
                // back to 0 to 1.
                if (hz < pane.xLow * (1 - 1e-9) || hz > pane.xHigh * (1 + 1e-9))
                    shown[t][i] = std::numeric_limits<double>::quiet_NaN();
            }
            ySeries.push_back(&shown[t]);
        }
    } else {
        std::tie(pane.xLow, pane.xHigh) = Extent(xSeries, LeastSpanOf(xs));
    }
    std::tie(pane.yLow, pane.yHigh) = Extent(ySeries, LeastSpanOf(ys));
    if (picture.view == ResponseView::Nyquist) {
        // One unit as long on both axes, so that a circle stays round.
        const double xPerPixel = (pane.xHigh - pane.xLow) / (pane.right - pane.left);
        const double yPerPixel = (pane.yHigh - pane.yLow) / (pane.bottom - pane.top);
        // The coarser scale wins, so no axis loses data. In a pane of 800 by 400 pixels with both
        // axes from -1 to 1, the scales are 0.0025 and 0.005 per pixel: x widens to -2 to 2 and y
        // stays.
        const double perPixel = std::max(xPerPixel, yPerPixel);
        const double xMiddle = (pane.xLow + pane.xHigh) / 2;
        const double yMiddle = (pane.yLow + pane.yHigh) / 2;
        pane.xLow = xMiddle - perPixel * (pane.right - pane.left) / 2;
        pane.xHigh = xMiddle + perPixel * (pane.right - pane.left) / 2;
        pane.yLow = yMiddle - perPixel * (pane.bottom - pane.top) / 2;
        pane.yHigh = yMiddle + perPixel * (pane.bottom - pane.top) / 2;
    }
    DrawGrid(pane, xUnit, yUnit, labelX);

    const int height = graphHeight();
    // The scissor counts from the window's bottom, hence the subtraction, and one pixel is added
    // so the border's far edges belong to it. It is enabled only after the grid, whose labels lie
    // outside the pane.
    glScissor(static_cast<int>(pane.left), static_cast<int>(height - pane.bottom),
              static_cast<int>(pane.right - pane.left) + 1, static_cast<int>(pane.bottom - pane.top) + 1);
    glEnable(GL_SCISSOR_TEST);
    // The markers under the curves, the cursor over them.
    if (frequencyX)
        DrawFrequencyLines(pane, picture.markHz, markerColour);
    for (std::size_t t = 0; t < picture.traces.size(); ++t)
        DrawCurve(pane, picture.traces[t], xValues[t], yValues[t]);
    if (frequencyX && picture.cursorHz)
        DrawFrequencyLines(pane, {*picture.cursorHz}, cursorColour);
    glDisable(GL_SCISSOR_TEST);
}

void ResponseCanvas::DrawFrequencyLines(const Pane& pane, const std::vector<double>& hertz,
                                        const wxColour& colour) {
    vertices.clear();
    for (double hz : hertz) {
        // Whole pixels keep the line's position steady. A frequency outside the zoom lands beyond
        // the pane and is clipped.
        const float x = static_cast<float>(std::round(pane.X(hz)));
        vertices.insert(vertices.end(),
                        {x, static_cast<float>(pane.top), x, static_cast<float>(pane.bottom)});
    }
    if (vertices.empty())
        return;
    UseColour(colour);
    DrawVertices(GL_LINES);
}

void ResponseCanvas::DrawGrid(const Pane& pane, const char* xUnit, const char* yUnit, bool labelX) {
    const double gap = DeviceLength(kLabelGap);
    vertices.clear();
    std::vector<std::pair<double, std::string>> xTexts, yTexts;
    // What RoundStep gets is the value range covered by the least line spacing: 40 dB over 300
    // pixels at 30 pixels a line is 4 dB.
    const double yStep =
        RoundStep((pane.yHigh - pane.yLow) * DeviceLength(kLineSpacing) / (pane.bottom - pane.top));
    const double yLargest = std::max(std::fabs(pane.yLow), std::fabs(pane.yHigh));
    // Only seconds take an SI prefix, chosen once from the larger limit so that all labels of the
    // axis share it. Decibels and degrees pass 1.0, which selects the empty prefix.
    const bool prefixedY = *yUnit == 's';
    // Starts at the first multiple of the step inside the pane: from -42 with a step of 5 that is
    // -40.
    for (double y = std::ceil(pane.yLow / yStep) * yStep; y <= pane.yHigh; y += yStep) {
        const float at = static_cast<float>(std::round(pane.Y(y)));
        vertices.insert(vertices.end(),
                        {static_cast<float>(pane.left), at, static_cast<float>(pane.right), at});
        yTexts.emplace_back(at, AxisText(y, yStep, prefixedY ? yLargest : 1.0, yUnit));
    }
    if (pane.logX) {
        // Starts at the power of ten at or below the low limit, so 20 Hz begins with the decade of
        // 10 and the lines below 20 are skipped.
        for (double decade = std::pow(10.0, std::floor(std::log10(pane.xLow))); decade <= pane.xHigh;
             decade *= 10) {
            for (int m = 1; m <= 9; ++m) {
                const double hz = m * decade;
                if (hz < pane.xLow * (1 - 1e-9) || hz > pane.xHigh * (1 + 1e-9))
                    continue;
                const float at = static_cast<float>(std::round(pane.X(hz)));
                vertices.insert(vertices.end(),
                                {at, static_cast<float>(pane.top), at, static_cast<float>(pane.bottom)});
                // Every line is drawn but only some get a text. From 20 Hz to 5 kHz is about 2.4
                // decades, so 20, 50, 100, 200 and so on are offered; a wider span names the
                // powers of ten only.
                if (m == 1 || ((m == 2 || m == 5) && std::log10(pane.xHigh / pane.xLow) < 2.5))
                    xTexts.emplace_back(at, AxisText(hz, hz, hz, xUnit));
            }
        }
    } else {
        // Three times the spacing of the value lines, since these labels stand side by side and
        // need room for their width.
        const double xStep =
            RoundStep((pane.xHigh - pane.xLow) * DeviceLength(3 * kLineSpacing) / (pane.right - pane.left));
        for (double x = std::ceil(pane.xLow / xStep) * xStep; x <= pane.xHigh; x += xStep) {
            const float at = static_cast<float>(std::round(pane.X(x)));
            vertices.insert(vertices.end(),
                            {at, static_cast<float>(pane.top), at, static_cast<float>(pane.bottom)});
            const bool hertz = std::string(xUnit) == "Hz";
            // On a linear frequency axis the upper limit picks one prefix for all labels: up to
            // 5000 Hz they all read in kHz.
            xTexts.emplace_back(at, AxisText(x, xStep, hertz ? std::max(pane.xLow, pane.xHigh) : 1.0, xUnit));
        }
    }
    UseColour(kGrid);
    DrawVertices(GL_LINES);
    // The grid has been drawn by now, so its vertices can be replaced by the four corners; the
    // line loop closes the frame itself.
    vertices.assign({static_cast<float>(pane.left), static_cast<float>(pane.top),
                     static_cast<float>(pane.right), static_cast<float>(pane.top),
                     static_cast<float>(pane.right), static_cast<float>(pane.bottom),
                     static_cast<float>(pane.left), static_cast<float>(pane.bottom)});
    UseColour(kBorder);
    DrawVertices(GL_LINE_LOOP);
    for (const auto& [y, text] : yTexts) {
        // Right-aligned against the pane and centred on its grid line.
        const LabelAtlas::Size label = labels.SizeOf(text);
        labels.Draw(text, pane.left - gap - label.width, y - label.height / 2.0);
    }
    if (!labelX)
        return;
    double freeFrom = -1e9;  // labels never overlap: one that would is left out
    for (const auto& [x, text] : xTexts) {
        const LabelAtlas::Size label = labels.SizeOf(text);
        const double left = x - label.width / 2.0;
        if (left < freeFrom)
            continue;
        labels.Draw(text, left, pane.bottom + gap);
        freeFrom = left + label.width + 2 * gap;
    }
}

void ResponseCanvas::DrawCurve(const Pane& pane, const ResponseTrace& trace, const std::vector<double>& xs,
                               const std::vector<double>& ys) {
    // A line through the clean points; one of low SNR breaks it and is
    // drawn as a cross of its own, never as a clean value.
    const std::size_t n = std::min(xs.size(), ys.size());
    const int alpha = trace.reference ? 140 : 255;
    UseColour(trace.colour, alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (trace.reference) {
        // The pattern is two bits on and two off, each stretched by the factor, so dashes and gaps
        // are equal and grow with the screen's scale.
        glLineStipple(static_cast<GLint>(std::max(1.0, DeviceLength(2))), 0x3333);
        glEnable(GL_LINE_STIPPLE);
    }
    vertices.clear();
    auto flush = [&] {
        // A strip needs two points, which are four floats.
        if (vertices.size() >= 4)
            DrawVertices(GL_LINE_STRIP);
        vertices.clear();
    };
    std::vector<float> crosses;
    const double half = DeviceLength(kMarkHalf);
    for (std::size_t i = 0; i < n; ++i) {
        // A value that cannot be placed ends the strip, so the curve shows a gap instead of a line
        // bridging it. On a log axis that includes zero and negative values.
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]) || (pane.logX && !(xs[i] > 0))) {
            flush();
            continue;
        }
        const float x = static_cast<float>(pane.X(xs[i]));
        const float y = static_cast<float>(pane.Y(ys[i]));
        // A point without an entry in the list counts as clean.
        if (i < trace.lowSnr.size() && trace.lowSnr[i]) {
            flush();
            // Two crossing strokes, kept in their own list because they are drawn as separate
            // segments after the curve.
            crosses.insert(crosses.end(), {static_cast<float>(x - half), static_cast<float>(y - half),
                                           static_cast<float>(x + half), static_cast<float>(y + half),
                                           static_cast<float>(x - half), static_cast<float>(y + half),
                                           static_cast<float>(x + half), static_cast<float>(y - half)});
            continue;
        }
        vertices.push_back(x);
        vertices.push_back(y);
    }
    // Must come before the last flush, which would discard a single point.
    if (vertices.size() == 2) {
        // A lone point: a dot rather than nothing.
        glPointSize(static_cast<GLfloat>(DeviceLength(3)));
        DrawVertices(GL_POINTS);
        vertices.clear();
    }
    flush();
    // Off before the crosses, which would otherwise be dashed in a reference trace.
    glDisable(GL_LINE_STIPPLE);
    vertices = std::move(crosses);
    if (!vertices.empty())
        DrawVertices(GL_LINES);
    glDisable(GL_BLEND);
}

// The draw call reads the buffer before it returns, so callers may clear or refill it straight
// away. Colour, blending and stipple are whatever the caller has set.
void ResponseCanvas::DrawVertices(unsigned mode) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void ResponseCanvas::OnWheel(wxMouseEvent& event) {
    // Sideways scrolling is left alone, as are the views without a frequency axis.
    if (!frequencyPlotShown || event.GetWheelRotation() == 0 ||
        event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    // Fine wheels send parts of a notch: 60 of 120 counts as half. One notch up gives a factor of
    // 1/1.25, or 0.8, and one down 1.25, so the two cancel unless a zoom limit intervenes.
    const double notches = static_cast<double>(event.GetWheelRotation()) / event.GetWheelDelta();
    // Up narrows, about the frequency under the pointer.
    ZoomFrequency(XToFrequency(event.GetX() * GetContentScaleFactor()), std::pow(kWheelFactor, -notches));
}

void ResponseCanvas::OnMotion(wxMouseEvent& event) {
    const double x = event.GetX() * GetContentScaleFactor();
    // Only x is tested, so both Bode panes serve the cursor; to the left or right of the plot no
    // event is sent.
    if (!frequencyPlotShown || x < frequencyPane.left || x > frequencyPane.right)
        return;
    wxCommandEvent moved(VANTOR_RESPONSE_CURSOR_MOVED, GetId());
    moved.SetEventObject(this);
    char digits[32];
    // The shortest digits that read back as the same number, with a full stop in any locale, so a
    // receiver must parse them independently of the locale too.
    const auto end = std::to_chars(digits, digits + sizeof digits, XToFrequency(x)).ptr;
    moved.SetString(std::string(digits, end));
    ProcessWindowEvent(moved);
}
