#include "overviewLayer.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "completeSweep.h"
#include "inputControl.h"
#include "mainframe.h"
#include "zoomFeature.h"

namespace {
/// In 96-dpi pixels: the strip's distance from the graph's top (below the
/// time cursors' handles), its height, and its margin from the sides.
constexpr double kStripTop = 12.0;
constexpr double kStripHeight = 10.0;
constexpr double kStripMargin = 8.0;
}  // namespace

double StripBox::PositionAt(double x) const {
    return x1 > x0 ? std::clamp((x - x0) / (x1 - x0), 0.0, 1.0) : 0.0;
}

StripBox OverviewLayer::Strip(const VantorGraphGL& canvas) {
    StripBox box;
    box.x0 = canvas.left + VantorGraphGL::LineWidth(kStripMargin);
    box.x1 = canvas.right - VantorGraphGL::LineWidth(kStripMargin);
    box.y0 = canvas.top + VantorGraphGL::LineWidth(kStripTop);
    box.y1 = box.y0 + VantorGraphGL::LineWidth(kStripHeight);
    return box;
}

unsigned long OverviewLayer::Revision() {
    // Every frame looks here first: a new time base or display mode is seen
    // before the frame that would show it zoomed.
    zoom.FollowPicture();
    const SweepSpan& span = zoom.Window().Span();
    const std::string now = zoom.Readout();
    if (now != readout || span.begin != begin || span.end != end) {
        readout = now;
        begin = span.begin;
        end = span.end;
        ++revision;
    }
    return revision;
}

void OverviewLayer::Draw(VantorGraphGL& canvas) {
    if (readout.empty())
        return;
    const StripBox strip = Strip(canvas);
    glDisable(GL_LINE_SMOOTH);
    // The whole sweep, dark, and the part on screen lighter within it.
    glColor4ub(60, 60, 60, 255);
    glRectd(strip.x0, strip.y0, strip.x1, strip.y1);
    const double shownFrom = strip.x0 + begin * (strip.x1 - strip.x0);
    const double shownTo = std::max(shownFrom + 2, strip.x0 + end * (strip.x1 - strip.x0));
    glColor4ub(95, 95, 140, 255);
    glRectd(shownFrom, strip.y0, shownTo, strip.y1);
    DrawMiniatures(canvas, strip);
    glLineWidth(VantorGraphGL::LineWidth(1));
    glColor4ub(160, 160, 160, 255);
    DrawBox(strip.x0, strip.y0, strip.x1, strip.y1);
    glColor4ub(225, 225, 240, 255);
    DrawBox(shownFrom, strip.y0 - 1, shownTo, strip.y1 + 1);
    DrawReadout(canvas, strip);
}

void OverviewLayer::DrawBox(double x0, double y0, double x1, double y1) {
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
}

void OverviewLayer::AddMiniatureVertex(double position, double volts, int input, const StripBox& strip) {
    // The input's eight divisions across the strip's height, held inside it.
    const InputControl* control = frame.icPanels[input];
    const double divisions = (volts * 1000 - control->mVmid) / control->mVdiv;
    const double y = (strip.y0 + strip.y1) / 2 - divisions / 8 * (strip.y1 - strip.y0);
    vertices.push_back(static_cast<float>(strip.x0 + position * (strip.x1 - strip.x0)));
    vertices.push_back(static_cast<float>(std::clamp(y, strip.y0, strip.y1)));
}

void OverviewLayer::AddMiniature(plotDataList& list, int input, const StripBox& strip, std::size_t stride) {
    list.listlock();
    const std::size_t n = list.size_locked();
    for (std::size_t i = 0; i < n; i += stride) {
        const auto& pair = *(list.begin_locked() + static_cast<std::ptrdiff_t>(i));
        AddMiniatureVertex(pair.first, pair.second, input, strip);
    }
    list.listunlock();
}

void OverviewLayer::PlotVertices(const wxColour& colour) {
    const unsigned char rgba[4] = {colour.Red(), colour.Green(), colour.Blue(), 255};
    auto light = [&](int column, int row) {
        const int x = column - pixelsX0, fromBottom = pixelsY0 + pixelsHeight - 1 - row;
        if (x < 0 || x >= pixelsWidth || fromBottom < 0 || fromBottom >= pixelsHeight)
            return;
        std::copy(rgba, rgba + 4, &pixels[4 * (static_cast<std::size_t>(fromBottom) * pixelsWidth + x)]);
    };
    // Each segment lights, in every pixel column it crosses, the rows between
    // where it enters and leaves the column, as a one-pixel line does.
    for (std::size_t i = 0; i + 3 < vertices.size(); i += 2) {
        const float xa = vertices[i], ya = vertices[i + 1], xb = vertices[i + 2], yb = vertices[i + 3];
        // No pixel for a sample that is no number, as the renderer draws none.
        if (!std::isfinite(xa + ya + xb + yb))
            continue;
        auto yAt = [&](float x) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
        for (int column = static_cast<int>(std::floor(xa)); column <= static_cast<int>(std::floor(xb));
             ++column) {
            const float enter = xb > xa ? yAt(std::max(xa, static_cast<float>(column))) : ya;
            const float leave = xb > xa ? yAt(std::min(xb, static_cast<float>(column + 1))) : yb;
            const int top = static_cast<int>(std::floor(std::min(enter, leave)));
            const int bottom = static_cast<int>(std::floor(std::max(enter, leave)));
            for (int row = top; row <= bottom; ++row)
                light(column, row);
        }
    }
    vertices.clear();
}

void OverviewLayer::DrawMiniatures(VantorGraphGL& canvas, const StripBox& strip) {
    // A vertex or so a column of the strip is all it can show, whatever the sweep's length.
    const double columns = std::max(1.0, strip.x1 - strip.x0);
    const CompleteSweep* shown = frame.ShownSweep(nullptr);
    // Plotted here into one image drawn at once: the renderer's cost of a
    // line is many times that of lighting the few pixels it crosses in a
    // strip ten rows high.
    pixelsX0 = static_cast<int>(std::floor(strip.x0));
    pixelsY0 = static_cast<int>(std::floor(strip.y0));
    pixelsWidth = static_cast<int>(std::floor(strip.x1)) - pixelsX0 + 1;
    pixelsHeight = static_cast<int>(std::floor(strip.y1)) - pixelsY0 + 1;
    pixels.assign(4 * static_cast<std::size_t>(pixelsWidth) * pixelsHeight, 0);
    for (int c = 0; c < 4; ++c) {
        bool on = false;
        Vantor_get_ChX_on(Vantor, c + 1, &on);
        if (!on)
            continue;
        auto draw = [&] { PlotVertices(canvas.chColors[c]); };
        vertices.clear();
        if (shown) {
            const std::vector<double>& volts = shown->volts[c];
            const std::size_t stride =
                std::max<std::size_t>(1, static_cast<std::size_t>(volts.size() / columns));
            const double last = volts.size() > 1 ? static_cast<double>(volts.size() - 1) : 1.0;
            for (std::size_t i = 0; i < volts.size(); i += stride)
                AddMiniatureVertex(static_cast<double>(i) / last, volts[i], c, strip);
            draw();
            continue;
        }
        // The sweep in progress and what is left of the one before it.
        for (plotDataList* list : {&canvas.newTraceData[c], &canvas.oldTraceData[c]}) {
            const std::size_t total =
                static_cast<std::size_t>(canvas.newTraceData[c].size() + canvas.oldTraceData[c].size());
            AddMiniature(*list, c, strip,
                         std::max<std::size_t>(1, static_cast<std::size_t>(total / columns)));
            draw();
        }
    }
    // Opaque where a trace lit a pixel, the strip itself elsewhere.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glRasterPos2i(pixelsX0, pixelsY0 + pixelsHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(pixelsWidth, pixelsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
}

void OverviewLayer::DrawReadout(VantorGraphGL& canvas, const StripBox& strip) {
    const double scale = canvas.GetContentScaleFactor();
    if (textLabel != readout || textScale != scale) {
        wxBitmap measure(1, 1);
        wxMemoryDC dc(measure);
        dc.SetFont(canvas.GetFont().Scaled(static_cast<float>(0.9 * scale)));
        const wxString text = wxString::FromUTF8(readout);
        const wxSize extent = dc.GetTextExtent(text);
        wxBitmap bitmap(extent.x, extent.y, 24);
        dc.SelectObject(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(text, 0, 0);
        dc.SelectObject(wxNullBitmap);
        // White over black: its brightness is its coverage, drawn in light grey.
        const wxImage image = bitmap.ConvertToImage();
        textWidth = image.GetWidth();
        textHeight = image.GetHeight();
        textPixels.assign(static_cast<std::size_t>(textWidth) * textHeight * 4, 0);
        const unsigned char* rgb = image.GetData();
        for (int y = 0; y < textHeight; ++y) {
            const unsigned char* from = rgb + static_cast<std::size_t>(textHeight - 1 - y) * textWidth * 3;
            unsigned char* to = &textPixels[static_cast<std::size_t>(y) * textWidth * 4];
            for (int x = 0; x < textWidth; ++x, from += 3, to += 4) {
                const unsigned char coverage = std::max({from[0], from[1], from[2]});
                to[0] = to[1] = to[2] = static_cast<unsigned char>(coverage * 0.85);
                to[3] = coverage;
            }
        }
        textLabel = readout;
        textScale = scale;
    }
    if (textPixels.empty())
        return;
    // Right-aligned under the strip.
    const int x = static_cast<int>(std::max(strip.x0, strip.x1 - textWidth));
    const int bottom = static_cast<int>(strip.y1 + VantorGraphGL::LineWidth(2)) + textHeight;
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glRasterPos2i(x, bottom);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(textWidth, textHeight, GL_RGBA, GL_UNSIGNED_BYTE, textPixels.data());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
}
