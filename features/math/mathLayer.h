// The math traces on the canvas, over the inputs' traces, each on its own
// scale, with a tab at the left edge where its zero is.
#ifndef VANTOR_MATH_LAYER_H
#define VANTOR_MATH_LAYER_H

#include <GL/gl.h>

#include <vector>

#include "canvasLayer.h"

class MathFeature;

class MathLayer : public CanvasLayer {
public:
    explicit MathLayer(const MathFeature& math) : math(math) {}

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    void DrawTrace(VantorGraphGL& canvas, int trace);
    void DrawZeroTab(VantorGraphGL& canvas, int trace);

    const MathFeature& math;
    std::vector<GLfloat> strip;  ///< reused from frame to frame
};

#endif  // VANTOR_MATH_LAYER_H
