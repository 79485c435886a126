// The overview strip of a zoomed canvas: the whole sweep in miniature as a
// bar near the top of the graph, the part on screen marked in it, and the
// zoom's readout.
#ifndef VANTOR_OVERVIEW_LAYER_H
#define VANTOR_OVERVIEW_LAYER_H

#include <string>
#include <vector>

#include "canvasLayer.h"

class wxColour;

class MainFrame;
class ZoomFeature;
class plotDataList;

/// Device pixels of the strip in the canvas's geometry.
struct StripBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    /// The position in the sweep at column `x` of the strip, within 0 and 1.
    double PositionAt(double x) const;
};

class OverviewLayer : public CanvasLayer {
public:
    OverviewLayer(MainFrame& frame, ZoomFeature& zoom) : frame(frame), zoom(zoom) {}

    static StripBox Strip(const VantorGraphGL& canvas);

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    void DrawReadout(VantorGraphGL& canvas, const StripBox& strip);
    /// Each input's trace in miniature, the whole sweep across the strip.
    void DrawMiniatures(VantorGraphGL& canvas, const StripBox& strip);
    /// Adds every `stride`-th pair of a list, placed in the strip, to `vertices`.
    void AddMiniature(plotDataList& list, int input, const StripBox& strip, std::size_t stride);
    void AddMiniatureVertex(double position, double volts, int input, const StripBox& strip);
    /// Lights in `pixels` what `vertices` drawn as a one-pixel line strip
    /// would, and empties them.
    void PlotVertices(const wxColour& colour);
    static void DrawBox(double x0, double y0, double x1, double y1);

    MainFrame& frame;
    ZoomFeature& zoom;
    std::vector<float> vertices;  ///< of the miniature being drawn, reused every frame
    /// The miniatures of a frame, RGBA from the bottom row up, over the
    /// canvas's pixels from (pixelsX0, pixelsY0) right and down.
    std::vector<unsigned char> pixels;
    int pixelsX0 = 0, pixelsY0 = 0, pixelsWidth = 0, pixelsHeight = 0;
    std::string readout;  ///< as the last Revision saw it
    double begin = 0, end = 1;
    unsigned long revision = 0;
    /// The readout's text, rendered once for each text and scale.
    std::string textLabel;
    double textScale = 0;
    int textWidth = 0, textHeight = 0;
    std::vector<unsigned char> textPixels;
};

#endif  // VANTOR_OVERVIEW_LAYER_H
