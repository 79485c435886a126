// The cursors on the trace canvas: two time cursors and two voltage cursors
// of one input, the second of each pair dashed, with a handle to drag each by.
#ifndef VANTOR_CURSOR_LAYER_H
#define VANTOR_CURSOR_LAYER_H

#include "VantorGraph.h"
#include "canvasLayer.h"

class CursorLayer : public CanvasLayer {
public:
    /// The colour of the cursors: one no channel, the graticule or the trigger lines use.
    static const wxColour kColour;

    explicit CursorLayer(VantorGraphGL& canvas) : canvas(canvas) {}

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

    /// The cursors as the last frame drew them: clamped to the graph, and
    /// left at their defaults (off) while the canvas's are off or in X-Y.
    const TraceCursors& Drawn() const { return look.cursors; }
    /// The cursor (0, 1 time; 2, 3 volts) within grabbing distance of the
    /// device pixel (x, y), nearest first; -1 for none.
    int CursorNear(double x, double y) const;

private:
    /// What the cursors look like now; a stopped scope takes a new time base
    /// without new samples, so the graph's span in seconds counts too.
    struct Look {
        TraceCursors cursors;
        double span = 0;
        bool operator==(const Look& other) const { return cursors == other.cursors && span == other.span; }
    };

    VantorGraphGL& canvas;
    Look look;  ///< as the last Revision saw them
    unsigned long revision = 0;
};

#endif  // VANTOR_CURSOR_LAYER_H
