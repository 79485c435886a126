// What the analysis windows' OpenGL plots share in drawing: their visual,
// the check for a software renderer, and the colour a line takes.
#ifndef VANTOR_PLOT_DRAWING_H
#define VANTOR_PLOT_DRAWING_H

#include <wx/colour.h>

/// A plot canvas's visual: plain lines, since a multisampled visual costs a
/// software renderer most of each frame.
extern const int kPlotCanvasAttributes[];

/// Whether the current context draws with one of Mesa's software renderers.
bool SoftwareRenderer();

/// The colour of what is drawn next, `alpha` of 255 opaque.
void UseColour(const wxColour& colour, int alpha = 255);

#endif  // VANTOR_PLOT_DRAWING_H
