#include "displayModeLayer.h"

#include <GL/gl.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "VantorGraph.h"
#include "common/textPicture.h"
#include "displayModes.h"
#include "mainframe.h"
#include "triggerControl.h"

namespace {
/// From the top and right edges of the plot area, in 96-dpi pixels, as the
/// trigger status keeps.
constexpr double kMargin = 6.0;
/// Drawn over black: the brightest channel of each pixel is then its
/// coverage times 255 for the colours with a full channel; grey comes out
/// as white at half opacity.
const wxColour kActive(255, 255, 255);
const wxColour kResting(128, 128, 128);
const wxColour kWarning(255, 170, 0);

std::string PersistenceText(double seconds) {
    if (std::isinf(seconds))
        return "Persist \xE2\x88\x9E";  // the infinity sign
    char text[32];
    std::snprintf(text, sizeof text, "Persist %g s", seconds);
    return text;
}

const wxColour& ToneColour(DisplayModeLayer::Tone tone) {
    switch (tone) {
        case DisplayModeLayer::Tone::Resting:
            return kResting;
        case DisplayModeLayer::Tone::Warning:
            return kWarning;
        default:
            return kActive;
    }
}
}  // namespace

std::vector<DisplayModeLayer::Line> DisplayModeLayer::Compose(const Modes& m) {
    std::vector<Line> lines;
    Line line;
    // Normal discards untriggered sweeps, so it has nothing to do while the trigger is off.
    if (m.normal)
        line.push_back({"Normal", m.triggerOn ? Tone::Active : Tone::Resting});
    const Tone sweepMode = m.rolling ? Tone::Resting : Tone::Active;
    if (m.persistence > 0)
        line.push_back({PersistenceText(m.persistence), sweepMode});
    if (m.averageDepth > 0) {
        const std::string depth = std::to_string(m.averageDepth);
        // Past its depth the average runs on exponentially, still over that many sweeps.
        const long count = std::clamp<long>(m.averaged, 0, m.averageDepth);
        line.push_back(
            {m.rolling ? "Avg " + depth : "Avg " + std::to_string(count) + "/" + depth, sweepMode});
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    if (m.averageDepth > 0 && !m.triggerOn && !m.rolling)
        lines.push_back({{"Avg: trigger off", Tone::Warning}});
    return lines;
}

std::string DisplayModeLayer::Text(const Line& line) {
    std::string text;
    for (const Part& part : line)
        text += (text.empty() ? "" : "  ") + part.text;
    return text;
}

DisplayModeLayer::Modes DisplayModeLayer::Current() const {
    Modes m;
    m.normal = modes.NormalTrigger();
    m.triggerOn = VantorFrame->tcPanel->IsOn();
    m.persistence = modes.Persistence();
    m.averageDepth = modes.AverageDepth();
    // The count of the average on the screen: none until its first sweep.
    m.averaged = modes.ShownSweep() ? modes.AveragedSweeps() : 0;
    m.rolling = VantorFrame->graphPanel->RollsNow();
    return m;
}

unsigned long DisplayModeLayer::Revision() {
    std::vector<Line> now = Compose(Current());
    if (now != shown) {
        shown = std::move(now);
        ++revision;
    }
    return revision;
}

void DisplayModeLayer::Render(VantorGraphGL& canvas) {
    const double scale = canvas.GetContentScaleFactor();
    wxBitmap measure(1, 1);
    wxMemoryDC dc(measure);
    dc.SetFont(CanvasTextFont(canvas));
    const int gap = dc.GetTextExtent("  ").x;
    std::vector<std::vector<int>> partWidths;
    std::vector<int> lineWidths;
    lineHeight = 0;
    for (const Line& line : shown) {
        std::vector<int>& widths = partWidths.emplace_back();
        int width = 0;
        for (const Part& part : line) {
            const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(part.text));
            widths.push_back(extent.x);
            width += (width ? gap : 0) + extent.x;
            lineHeight = std::max(lineHeight, extent.y);
        }
        lineWidths.push_back(width);
    }
    pixelsWidth = *std::max_element(lineWidths.begin(), lineWidths.end());
    pixelsHeight = lineHeight * static_cast<int>(shown.size());

    wxBitmap bitmap(pixelsWidth, pixelsHeight, 24);
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    for (std::size_t l = 0; l < shown.size(); ++l) {
        int x = pixelsWidth - lineWidths[l];
        for (std::size_t p = 0; p < shown[l].size(); ++p) {
            dc.SetTextForeground(ToneColour(shown[l][p].tone));
            dc.DrawText(wxString::FromUTF8(shown[l][p].text), x, static_cast<int>(l) * lineHeight);
            x += partWidths[l][p] + gap;
        }
    }
    dc.SelectObject(wxNullBitmap);

    pixels = PictureOfBitmap(bitmap).pixels;
    rendered = shown;
    renderedScale = scale;
}

void DisplayModeLayer::Draw(VantorGraphGL& canvas) {
    drawnBox = wxRect();
    if (shown.empty())
        return;
    if (rendered != shown || renderedScale != canvas.GetContentScaleFactor())
        Render(canvas);
    if (pixels.empty())
        return;
    const double margin = VantorGraphGL::LineWidth(kMargin);
    // In Normal the trigger status ("Trig'd", "Waiting") has the corner's
    // first line, in the same font.
    const int top = static_cast<int>(canvas.top + margin) + (modes.NormalTrigger() ? lineHeight : 0);
    // A badge wider than the plot stays inside it on the left: a raster
    // position outside the viewport would draw nothing at all.
    const int x =
        std::max(static_cast<int>(canvas.right - margin) - pixelsWidth, static_cast<int>(canvas.left));
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glRasterPos2i(x, top + pixelsHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(pixelsWidth, pixelsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
    drawnBox = wxRect(x, top, pixelsWidth, pixelsHeight);
}
