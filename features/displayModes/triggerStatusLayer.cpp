/*
 * Shows in the plot area's top right corner whether Normal mode is getting triggered sweeps or
 * waiting for one. Revision works out the status from the acquisition's counters and stores it in
 * `shown`; Draw renders that text only when the status or the display scale has changed. A
 * one-shot timer asks for a repaint when the status is due to turn to waiting, since no sweep may
 * arrive to cause one.
 */
#include "triggerStatusLayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "VantorGraph.h"
#include "common/textPicture.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "triggerControl.h"

namespace {
/// From the top and right edges of the plot area, in 96-dpi pixels.
constexpr double kMargin = 6.0;
}  // namespace

const char* TriggerStatusLayer::Text(Status status) {
    switch (status) {
        case Status::Triggered:
            return "Trig'd";
        case Status::Waiting:
            return "Waiting";
        default:
            return "";
    }
}

void TriggerStatusLayer::SetNormal(bool on) {
    normal = on;
}

// Compares the acquisition's counters with those seen at the last look, so it changes state and is
// meant for Revision alone. A picture change forgets both kinds of sweep and restarts the wait, so
// the status is None until a new sweep is counted.
TriggerStatusLayer::Status TriggerStatusLayer::Current() {
    const unsigned triggered = acquisition.triggeredSweeps;
    const unsigned discarded = acquisition.discardedSweeps;
    const Clock::time_point now = Clock::now();
    // Followed whatever the mode, so that switching to Normal starts from now.
    if (acquisition.pictureChanges != seenPictureChanges) {
        seenPictureChanges = acquisition.pictureChanges;
        triggeredSince = false;
        discardedSince = false;
        lastTriggered = now;
    }
    if (triggered != seenTriggered) {
        seenTriggered = triggered;
        triggeredSince = true;
        discardedSince = false;
        lastTriggered = now;
    }
    if (discarded != seenDiscarded) {
        seenDiscarded = discarded;
        discardedSince = true;
    }
    if (!normal || !VantorFrame->tcPanel->IsOn() || VantorFrame->hcPanel->xyButton->GetValue())
        return Status::None;
    // A slow sweep takes its time: waiting only once no triggered sweep has
    // come for longer than one, and the instrument has given up on an edge.
    const std::chrono::duration<double> since = now - lastTriggered;
    const double screen = VantorGraphGL::ScreenSeconds();
    if (discardedSince && since.count() > screen)
        return Status::Waiting;
    // That comes with time alone, and the canvas looks only when told.
    if (discardedSince && !waitingDue.IsRunning())
        waitingDue.StartOnce(static_cast<int>(std::ceil((screen - since.count()) * 1000)) + 1);
    return triggeredSince ? Status::Triggered : Status::None;
}

void TriggerStatusLayer::WaitingDue::Notify() {
    VantorFrame->graphPanel->RequestRepaint();
}

unsigned long TriggerStatusLayer::Revision() {
    const Status now = Current();
    if (now != shown) {
        shown = now;
        ++revision;
    }
    return revision;
}

void TriggerStatusLayer::RenderText(VantorGraphGL& canvas, const char* text) {
    TextPicture picture = PictureOfText(CanvasTextFont(canvas), text);
    pixelsWidth = picture.width;
    pixelsHeight = picture.height;
    pixels = std::move(picture.pixels);
    renderedScale = canvas.GetContentScaleFactor();
}

void TriggerStatusLayer::Draw(VantorGraphGL& canvas) {
    if (shown == Status::None)
        return;
    // The scale is compared too, as moving the window to a display of another density needs the
    // text rendered at a new size.
    if (rendered != shown || renderedScale != canvas.GetContentScaleFactor()) {
        RenderText(canvas, Text(shown));
        rendered = shown;
    }
    if (pixels.empty())
        return;
    const double margin = VantorGraphGL::LineWidth(kMargin);
    const int x = static_cast<int>(canvas.right - margin) - pixelsWidth;
    // glDrawPixels fills upwards from the raster position, so the text is placed by its bottom
    // left corner.
    const int bottom = static_cast<int>(canvas.top + margin) + pixelsHeight;
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glRasterPos2i(x, bottom);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(pixelsWidth, pixelsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
}
