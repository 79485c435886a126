/*
 * Draws the math traces that are on and have a result, as line strips with a triangular tab at
 * zero. Draw picks the colour once per trace and both helpers inherit it, so neither sets one of
 * its own. Samples and scale are read from the feature afresh on each call; only the strip's
 * buffer is kept between calls.
 */
#include "mathLayer.h"

#include <algorithm>
#include <cmath>

#include "VantorGraph.h"
#include "mathFeature.h"

unsigned long MathLayer::Revision() {
    return math.Revision();
}

void MathLayer::Draw(VantorGraphGL& canvas) {
    for (int k = 0; k < kMathTraces; ++k) {
        if (!math.Look(k).on || !math.Shown(k).available)
            continue;
        VantorGraphGL::UseColour(math.Look(k).colour);
        DrawTrace(canvas, k);
        DrawZeroTab(canvas, k);
    }
}

void MathLayer::DrawTrace(VantorGraphGL& canvas, int trace) {
    const MathTraceLook& look = math.Look(trace);
    const std::vector<double>& samples = math.Shown(trace).samples;
    // The divisor is one less than the sample count, so the first sample lands on the left edge
    // and the last on the right: five samples sit at 0, 0.25, 0.5, 0.75 and 1 of the width. A lone
    // sample divides by 1, not by 0.
    const double last = samples.size() > 1 ? static_cast<double>(samples.size() - 1) : 1.0;
    glLineWidth(VantorGraphGL::LineWidth(1));
    glEnableClientState(GL_VERTEX_ARRAY);
    // A value that is not finite breaks the strip: nothing is drawn there.
    auto flush = [&] {
        // Four floats are two points, the fewest that make a line.
        if (strip.size() >= 4) {
            glVertexPointer(2, GL_FLOAT, 0, strip.data());
            glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
        }
        strip.clear();
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!std::isfinite(samples[i])) {
            flush();
            continue;
        }
        strip.push_back(static_cast<GLfloat>(canvas.left + i / last * canvas.width));
        strip.push_back(
            static_cast<GLfloat>(canvas.VoltsToY(samples[i], look.perDivision * 1000, look.offset * 1000)));
    }
    flush();
    glDisableClientState(GL_VERTEX_ARRAY);
}

void MathLayer::DrawZeroTab(VantorGraphGL& canvas, int trace) {
    const MathTraceLook& look = math.Look(trace);
    const double size = VantorGraphGL::LineWidth(7);
    // Held at the graph's edge when zero is off the screen, as the inputs' tabs are.
    const double y = std::clamp(canvas.VoltsToY(0.0, look.perDivision * 1000, look.offset * 1000),
                                canvas.top + size, canvas.top + canvas.height - size);
    glBegin(GL_TRIANGLES);
    glVertex2d(canvas.left, y - size);
    glVertex2d(canvas.left + 1.5 * size, y);
    glVertex2d(canvas.left, y + size);
    glEnd();
}
