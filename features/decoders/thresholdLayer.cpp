/*
 * Draws the low and high threshold of each signal the configured decoders read, on that signal's
 * own vertical scale. Revision and Draw both get the window from Showing, so a reported change and
 * the drawing rest on the same condition. The levels are read anew from the window at each draw.
 */
#include "thresholdLayer.h"

#include <GL/gl.h>

#include "VantorGraph.h"
#include "decodersFeature.h"
#include "decodersWindow.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"

namespace {

const DecodersWindow* Showing() {
    const DecodersWindow* window = OpenDecodersWindow();
    if (!window || VantorFrame->hcPanel->xyButton->GetValue())
        return nullptr;
    return window;
}

}  // namespace

unsigned long ThresholdLayer::Revision() {
    // Null while the XY button is down, so switching XY on or off also moves the revision.
    return revision.Follow(Showing());
}

void ThresholdLayer::Draw(VantorGraphGL& canvas) {
    const DecodersWindow* window = Showing();
    if (!window)
        return;
    const unsigned used = InputsUsed(window->Configurations());
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(VantorGraphGL::LineWidth(1));
    // Four pixels drawn, then four skipped.
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    const MathFeature* math = MathOf(*VantorFrame);
    for (int input = 0; input < kDecodeSignals; ++input) {
        // Bit 4, for example, is the first math trace, trace 0 below.
        if (!(used & (1u << input)))
            continue;
        double perDivision = 0, centre = 0;
        if (input < kDecodeInputs) {
            const InputControl* control = VantorFrame->icPanels[input];
            if (!control->ooButton->GetValue())
                continue;
            VantorGraphGL::UseColour(canvas.chColors[input]);
            perDivision = control->mVdiv;
            centre = control->mVmid;
        } else {
            // On the math trace's own scale, in its colour.
            const int trace = input - kDecodeInputs;
            if (!math || !math->Look(trace).on || !math->Shown(trace).available)
                continue;
            VantorGraphGL::UseColour(math->Look(trace).colour);
            // Multiplied to match the inputs' mVdiv and mVmid in the shared VoltsToY call: 0.5 per
            // division becomes 500.
            perDivision = math->Look(trace).perDivision * 1000;
            centre = math->Look(trace).offset * 1000;
        }
        const Thresholds t = window->ThresholdsOf(input);
        glBegin(GL_LINES);
        for (double volts : {t.lowV, t.highV}) {
            const double y = canvas.VoltsToY(volts, perDivision, centre);
            glVertex2d(canvas.left, y);
            glVertex2d(canvas.right, y);
        }
        glEnd();
    }
    // Stippling is GL state and would otherwise dash lines drawn later.
    glDisable(GL_LINE_STIPPLE);
}
