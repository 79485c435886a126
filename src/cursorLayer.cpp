#include "cursorLayer.h"

#include <algorithm>
#include <cmath>

#include "horizontalControl.h"
#include "mainframe.h"

const wxColour CursorLayer::kColour(214, 122, 255);

namespace {
/// How close (96-dpi pixels) a press must come to a cursor to take it.
constexpr double kGrabDistance = 6.0;
/// Half the side of a cursor's handle, in 96-dpi pixels.
constexpr double kHandleHalf = 4.0;
}  // namespace

unsigned long CursorLayer::Revision() {
    Look now;
    if (!VantorFrame->hcPanel->xyButton->GetValue() && canvas.cursors.on) {
        now.cursors = canvas.ClampedCursors();
        now.span = VantorGraphGL::ScreenSeconds();
    }
    if (!(now == look)) {
        look = now;
        ++revision;
    }
    return revision;
}

void CursorLayer::Draw(VantorGraphGL& canvas) {
    if (!look.cursors.on)
        return;
    const TraceCursors& c = look.cursors;
    const auto [mVdiv, mVmid] = canvas.VoltageCursorScale(c);
    const double span = VantorGraphGL::ScreenSeconds();
    const double half = VantorGraphGL::LineWidth(kHandleHalf);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(VantorGraphGL::LineWidth(1));
    VantorGraphGL::UseColour(kColour);
    for (int i = 0; i < 2; ++i) {
        const double x = canvas.SecondsToX(c.seconds[i], span);
        const double y = canvas.VoltsToY(c.volts[i], mVdiv, mVmid);
        // The second of each pair is dashed, so the two can be told apart.
        if (i == 1) {
            glLineStipple(1, 0x00FF);
            glEnable(GL_LINE_STIPPLE);
        }
        glBegin(GL_LINES);
        glVertex2d(x, canvas.top);
        glVertex2d(x, canvas.bottom);
        glVertex2d(canvas.left, y);
        glVertex2d(canvas.right, y);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        // Handles: on the top edge for a time cursor, the right edge for a voltage one.
        glRectd(x - half, canvas.top, x + half, canvas.top + 2 * half);
        glRectd(canvas.right - 2 * half, y - half, canvas.right, y + half);
    }
}

int CursorLayer::CursorNear(double x, double y) const {
    const TraceCursors c = canvas.ClampedCursors();
    const auto [mVdiv, mVmid] = canvas.VoltageCursorScale(c);
    const double span = VantorGraphGL::ScreenSeconds();
    int nearest = -1;
    double best = VantorGraphGL::LineWidth(kGrabDistance);
    for (int i = 0; i < 2; ++i) {
        const double dx = std::fabs(x - canvas.SecondsToX(c.seconds[i], span));
        const double dy = std::fabs(y - canvas.VoltsToY(c.volts[i], mVdiv, mVmid));
        if (dx <= best) {
            best = dx;
            nearest = i;
        }
        if (dy <= best) {
            best = dy;
            nearest = 2 + i;
        }
    }
    return nearest;
}
