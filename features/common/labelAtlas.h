// The texts an OpenGL canvas of an analysis window writes (axis labels,
// marker names): each rendered once by the toolkit into one texture of its
// letters' coverage, and drawn together at the end of the frame in one batch.
#ifndef VANTOR_LABEL_ATLAS_H
#define VANTOR_LABEL_ATLAS_H

#include <wx/colour.h>

#include <map>
#include <string>
#include <vector>

class LabelAtlas {
public:
    /// Labels drawn in `colour`.
    explicit LabelAtlas(const wxColour& colour) : colour(colour) {}

    struct Size {
        int width = 0, height = 0;
    };

    /// At the start of a frame, with the canvas's context current: makes the
    /// texture, and starts afresh when the screen scale changed or it is half
    /// full (a scale dragged about makes new texts).
    void BeginFrame(double contentScale);
    /// The size of `text`'s label in device pixels, rendered now if need be.
    Size SizeOf(const std::string& text);
    /// `text` with its top left corner at (x, y), device pixels, on whole
    /// pixels, one texel to a pixel; drawn by Flush.
    void Draw(const std::string& text, double x, double y);
    /// Draws the frame's labels.
    void Flush();

private:
    struct Label {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Placed {
        Label label;
        double left, top;
    };
    const Label& LabelOf(const std::string& text);
    void Forget();

    wxColour colour;
    std::map<std::string, Label> labels;
    std::vector<Placed> pending;
    unsigned texture = 0;
    int nextX = 0, nextY = 0, shelfHeight = 0;  ///< where the next label goes, and its shelf's height
    double scale = 0.0;                         ///< the content scale the labels were rendered at
};

#endif  // VANTOR_LABEL_ATLAS_H
