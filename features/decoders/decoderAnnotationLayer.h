// The decoders' annotation rows at the foot (or the top) of the Y-T picture,
// under the traces: one band per row, named at its left end, each annotation
// a box aligned with its samples in its class's colour, with the longest of
// its texts that fits.
#ifndef VANTOR_DECODER_ANNOTATION_LAYER_H
#define VANTOR_DECODER_ANNOTATION_LAYER_H

#include <wx/colour.h>
#include <wx/dc.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "VantorGraph.h"
#include "canvasLayer.h"
#include "decodersWindow.h"

class DecodersWindow;

class DecoderAnnotationLayer : public CanvasLayer {
public:
    /// The colour of an annotation class: hues spread by the golden angle, so
    /// neighbouring classes differ.
    static wxColour ClassColour(int annotationClass);
    /// The background of a band's name.
    static wxColour LabelColour();
    /// The band height of a row, in 96-dpi pixels.
    static constexpr double kRowHeight = 18.0;

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;
    /// The rows drawn in the last frame.
    int RowsDrawn() const { return rowsDrawn; }

private:
    /// Renders the bands into `pixels` (RGBA, bottom row first) for a plot
    /// `width` device pixels wide.
    void Render(const DecodersWindow& window, VantorGraphGL& canvas, int width);
    /// The extent of `text` in the DC's font, measured once per rendering.
    wxSize TextExtent(wxDC& dc, const std::string& text);

    DecodersLayerRevision revision;
    unsigned long renderedRevision = ~0ul;
    int renderedWidth = 0;
    SweepSpan renderedSpan;  ///< the part of the sweep the pixels were rendered for
    int rowsDrawn = 0;
    std::vector<unsigned char> pixels;
    std::unordered_map<std::string, wxSize> extents;
    int pixelsHeight = 0;
};

#endif  // VANTOR_DECODER_ANNOTATION_LAYER_H
