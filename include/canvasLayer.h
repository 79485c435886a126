// Something the trace canvas draws besides its graticule and traces (the
// cursors, the persistence picture, the trigger status...): each is a unit of
// its own that the canvas asks to draw, in order.
#ifndef VANTOR_CANVAS_LAYER_H
#define VANTOR_CANVAS_LAYER_H

class VantorGraphGL;

/// Where a layer goes in the Y-versus-time picture.
enum class LayerPlace {
    UnderTraces,  ///< over the graticule and trigger lines, under the zero lines and traces
    OverTraces,   ///< over everything
};

class CanvasLayer {
public:
    virtual ~CanvasLayer() = default;
    /// Grows whenever what the layer would draw changes, so that a repaint
    /// tick draws only when something has. Called on every tick and at the
    /// start of every frame, on the GUI thread; the frame then draws what
    /// this call saw.
    virtual unsigned long Revision() = 0;
    /// Draws in the Y-versus-time picture, in the canvas's device pixels and
    /// geometry of this frame, clipped to the plot area.
    virtual void Draw(VantorGraphGL& canvas) = 0;
};

#endif  // VANTOR_CANVAS_LAYER_H
