#include "referenceLayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "VantorGraph.h"
#include "common/textPicture.h"

namespace {
/// From the top and left edges of the plot area, in 96-dpi pixels.
constexpr double kMargin = 6.0;

/// "1 ms/div", "200 µs/div", "2 s/div".
std::string TimeText(double seconds) {
    const char* unit = "s/div";
    double value = seconds;
    if (seconds < 1e-3) {
        value = seconds * 1e6;
        unit = "\xCE\xBCs/div";  // the Greek mu the time base shows
    } else if (seconds < 1) {
        value = seconds * 1e3;
        unit = "ms/div";
    }
    // Three significant figures at most: a reference read from a file may
    // not be at one of the time base's steps.
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}
}  // namespace

void ReferenceLayer::Set(int index, Reference reference) {
    references[index] = std::move(reference);
    ++revision;
}

void ReferenceLayer::Clear() {
    for (Reference& reference : references)
        reference = Reference();
    ++revision;
}

bool ReferenceLayer::Empty() const {
    return std::all_of(references.begin(), references.end(),
                       [](const Reference& reference) { return reference.inputs.empty(); });
}

std::string ReferenceLayer::Label(int index) const {
    const Reference& reference = references[index];
    std::string label = std::string("Ref ") + static_cast<char>('A' + index) + ":";
    for (const ReferenceInput& input : reference.inputs)
        label += " " + (input.math ? input.name : "Ch" + std::to_string(input.input));
    return label + ", " + TimeText(reference.secondsPerDivision);
}

void ReferenceLayer::Draw(VantorGraphGL& canvas) {
    int row = 0;
    for (int index = 0; index < kCount; ++index) {
        const Reference& reference = references[index];
        if (reference.inputs.empty())
            continue;
        // Ref B dashed, so that the two can be told apart where they cross.
        if (index == 1) {
            glLineStipple(1, 0x3F3F);
            glEnable(GL_LINE_STIPPLE);
        }
        for (const ReferenceInput& input : reference.inputs) {
            // Half intensity over the dark background: dimmed, in its input's colour.
            const wxColour& colour = input.math ? input.colour : chColors[input.input - 1];
            glColor3ub(colour.Red() / 2, colour.Green() / 2, colour.Blue() / 2);
            for (const auto& strip : input.strips) {
                glBegin(GL_LINE_STRIP);
                for (const auto& [position, volts] : strip)
                    glVertex2d(canvas.PositionToX(position),
                               canvas.VoltsToY(volts, input.mVdiv, input.mVmid));
                glEnd();
            }
        }
        glDisable(GL_LINE_STIPPLE);
        DrawLabel(canvas, index, row++);
    }
}

void ReferenceLayer::DrawLabel(VantorGraphGL& canvas, int index, int row) {
    Text& text = texts[index];
    const std::string label = Label(index);
    const double scale = canvas.GetContentScaleFactor();
    if (text.label != label || text.scale != scale) {
        // Drawn in grey.
        TextPicture picture = PictureOfText(CanvasTextFont(canvas), wxString::FromUTF8(label), 0.75);
        text.width = picture.width;
        text.height = picture.height;
        text.pixels = std::move(picture.pixels);
        text.label = label;
        text.scale = scale;
    }
    if (text.pixels.empty())
        return;
    const double margin = VantorGraphGL::LineWidth(kMargin);
    const int x = static_cast<int>(canvas.left + margin);
    const int bottom = static_cast<int>(canvas.top + margin) + (row + 1) * text.height;
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glRasterPos2i(x, bottom);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(text.width, text.height, GL_RGBA, GL_UNSIGNED_BYTE, text.pixels.data());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
}
