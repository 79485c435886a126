#include "plotDrawing.h"

#include <GL/gl.h>

void UseColour(const wxColour& colour, int alpha) {
    glColor4ub(colour.Red(), colour.Green(), colour.Blue(), static_cast<GLubyte>(alpha));
}
