// The two thresholds of every input a decoder reads, as thin dashed lines in
// the input's colour, while the decoders window is open.
#ifndef VANTOR_THRESHOLD_LAYER_H
#define VANTOR_THRESHOLD_LAYER_H

#include "canvasLayer.h"
#include "decodersWindow.h"

class ThresholdLayer : public CanvasLayer {
public:
    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    DecodersLayerRevision revision;
};

#endif  // VANTOR_THRESHOLD_LAYER_H
