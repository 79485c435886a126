/*
 * Small helpers for OpenGL plots, the functions acting on whichever context is current.
 */
#include "plotDrawing.h"

#include <GL/gl.h>
#include <wx/glcanvas.h>
#include <wx/string.h>

const int kPlotCanvasAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};

bool SoftwareRenderer() {
    // glGetString returns null without a current context; the empty name then counts as no
    // software renderer.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const wxString renderer = wxString(name ? name : "").Lower();
    return renderer.Contains("llvmpipe") || renderer.Contains("softpipe") || renderer.Contains("swrast");
}

void UseColour(const wxColour& colour, int alpha) {
    glColor4ub(colour.Red(), colour.Green(), colour.Blue(), static_cast<GLubyte>(alpha));
}
