// A frame of the trace canvas read back from its back buffer, for tests
// that check what the canvas puts on screen.
#ifndef VANTOR_CANVAS_READBACK_H
#define VANTOR_CANVAS_READBACK_H

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/colour.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "VantorGraph.h"
#include "pump.h"

inline const wxColour kBackground(39, 39, 39);

/// A frame drawn now, read back from the back buffer, rows top-down.
class Frame {
public:
    explicit Frame(VantorGraphGL* canvas)
        : Frame(canvas, canvas->m_context, canvas->graphWidth(), canvas->graphHeight()) {}

    /// Of any OpenGL canvas, `w` × `h` device pixels, drawn in `context`.
    Frame(wxGLCanvas* canvas, wxGLContext* context, int w, int h) : w(w), h(h) {
        // After a swap the back buffer may hold an earlier frame (the swap can
        // exchange buffers), so three fresh paints are waited for: whichever
        // buffer is read then shows the lists as they are now.
        EXPECT_TRUE(Repainted(canvas, 3)) << "the canvas never painted";

        canvas->SetCurrent(*context);
        pixels.resize(size_t(w) * h * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }

    wxColour At(int x, int y) const {
        const unsigned char* p = &pixels[(size_t(h - 1 - y) * w + x) * 3];
        return wxColour(p[0], p[1], p[2]);
    }

    /// True if the pixel is `colour` laid over the background with some
    /// coverage (smoothed and multisampled lines blend at their edges).
    bool IsTint(int x, int y, const wxColour& colour, const wxColour& under = kBackground) const {
        const wxColour p = At(x, y);
        const int channels[3][3] = {{p.Red(), colour.Red(), under.Red()},
                                    {p.Green(), colour.Green(), under.Green()},
                                    {p.Blue(), colour.Blue(), under.Blue()}};
        double coverage = -1;
        for (const auto& c : channels) {
            if (std::abs(c[1] - c[2]) < 40)
                continue;
            const double a = double(c[0] - c[2]) / (c[1] - c[2]);
            if (coverage < 0)
                coverage = a;
            if (std::abs(a - coverage) > 0.15)
                return false;
        }
        return coverage > 0.35 && coverage < 1.1;
    }

    /// Either of the two rows a line at `y` can land on shows `colour`.
    bool RowNearIs(double y, int x, const wxColour& colour) const {
        const int row = static_cast<int>(std::floor(y));
        for (int r : {row - 1, row}) {
            if (r >= 0 && r < h && At(x, r) == colour)
                return true;
        }
        return false;
    }
    bool ColumnNearIs(double x, int y, const wxColour& colour) const {
        const int column = static_cast<int>(std::floor(x));
        for (int c : {column - 1, column}) {
            if (c >= 0 && c < w && At(c, y) == colour)
                return true;
        }
        return false;
    }

    int CountTint(int y, const wxColour& colour) const {
        int count = 0;
        for (int x = 0; x < w; ++x)
            count += IsTint(x, y, colour);
        return count;
    }

    int w;
    int h;
    std::vector<unsigned char> pixels;
};

#endif  // VANTOR_CANVAS_READBACK_H
