// In Normal trigger mode, the canvas's corner says whether the sweep on show
// was triggered ("Trig'd") or whether none has come for longer than a sweep
// ("Waiting").
#ifndef VANTOR_TRIGGER_STATUS_LAYER_H
#define VANTOR_TRIGGER_STATUS_LAYER_H

#include <wx/timer.h>

#include <chrono>
#include <vector>

#include "canvasLayer.h"

class DataManager;
class VantorGraphGL;

class TriggerStatusLayer : public CanvasLayer {
public:
    enum class Status { None, Triggered, Waiting };

    explicit TriggerStatusLayer(DataManager& acquisition) : acquisition(acquisition) {}

    /// Normal trigger mode on or off; nothing is drawn while it is off.
    void SetNormal(bool on);
    /// What the corner shows, as of the last Revision.
    Status Shown() const { return shown; }
    /// "Trig'd", "Waiting" or "".
    static const char* Text(Status status);

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    using Clock = std::chrono::steady_clock;
    Status Current();
    /// Renders `text` white on nothing, as premultiplied RGBA rows bottom up
    /// for glDrawPixels, at the canvas's device pixel size.
    void RenderText(VantorGraphGL& canvas, const char* text);

    DataManager& acquisition;
    bool normal = false;
    Status shown = Status::None;
    unsigned long revision = 0;
    // What the acquisition had counted when last looked at.
    unsigned seenTriggered = 0;
    unsigned seenDiscarded = 0;
    unsigned seenPictureChanges = 0;
    bool triggeredSince = false;  ///< a triggered sweep since the picture last changed
    bool discardedSince = false;  ///< a sweep discarded since the last triggered one
    Clock::time_point lastTriggered = Clock::now();
    /// Has the canvas look again when "Waiting" is due.
    class WaitingDue : public wxTimer {
    public:
        void Notify() override;
    };
    WaitingDue waitingDue;

    Status rendered = Status::None;  ///< what `pixels` hold
    double renderedScale = 0;
    std::vector<unsigned char> pixels;
    int pixelsWidth = 0, pixelsHeight = 0;
};

#endif  // VANTOR_TRIGGER_STATUS_LAYER_H
