// What the analysis windows' OpenGL plots share in drawing: the colour a
// line takes.
#ifndef VANTOR_PLOT_DRAWING_H
#define VANTOR_PLOT_DRAWING_H

#include <wx/colour.h>

/// The colour of what is drawn next, `alpha` of 255 opaque.
void UseColour(const wxColour& colour, int alpha = 255);

#endif  // VANTOR_PLOT_DRAWING_H
