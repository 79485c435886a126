#include "thresholdLayer.h"

#include <GL/gl.h>

#include "VantorGraph.h"
#include "decodersFeature.h"
#include "decodersWindow.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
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
    return revision.Follow(Showing());
}

void ThresholdLayer::Draw(VantorGraphGL& canvas) {
    const DecodersWindow* window = Showing();
    if (!window)
        return;
    const unsigned used = InputsUsed(window->Configurations());
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(VantorGraphGL::LineWidth(1));
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    for (int input = 0; input < 4; ++input) {
        const InputControl* control = VantorFrame->icPanels[input];
        if (!(used & (1u << input)) || !control->ooButton->GetValue())
            continue;
        VantorGraphGL::UseColour(canvas.chColors[input]);
        const Thresholds t = window->ThresholdsOf(input);
        glBegin(GL_LINES);
        for (double volts : {t.lowV, t.highV}) {
            const double y = canvas.VoltsToY(volts, control->mVdiv, control->mVmid);
            glVertex2d(canvas.left, y);
            glVertex2d(canvas.right, y);
        }
        glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
}
