// The two thresholds of every input a decoder reads, as thin dashed lines in
// the input's colour, while the decoders window is open.
#ifndef VANTOR_THRESHOLD_LAYER_H
#define VANTOR_THRESHOLD_LAYER_H

#include "canvasLayer.h"

class ThresholdLayer : public CanvasLayer {
public:
    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    unsigned long revision = 0;
    unsigned long seen = 0;
    bool seenOpen = false;
};

#endif  // VANTOR_THRESHOLD_LAYER_H
