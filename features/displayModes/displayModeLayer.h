// The display modes that are on, named in the canvas's top right corner as
// bench scopes name them ("Normal  Persist 2 s  Avg 12/64"), with a warning
// when averaging runs without a trigger: averaged untriggered sweeps look like
// a real, much smaller signal. Nothing is drawn while every mode is at its
// default.
#ifndef VANTOR_DISPLAY_MODE_LAYER_H
#define VANTOR_DISPLAY_MODE_LAYER_H

#include <wx/gdicmn.h>

#include <string>
#include <vector>

#include "canvasLayer.h"

class DisplayModes;
class VantorGraphGL;

class DisplayModeLayer : public CanvasLayer {
public:
    /// What the modes are doing, as the badge reads it.
    struct Modes {
        bool normal = false;
        bool triggerOn = false;
        double persistence = 0;  ///< seconds, 0 for off, PersistenceImage::kInfinite
        int averageDepth = 0;    ///< 0 for off
        long averaged = 0;       ///< sweeps in the average the canvas shows
        bool rolling = false;    ///< averaging and persistence rest while the trace rolls
    };
    /// A mode acting now, one chosen that has nothing to act on now (Normal
    /// with the trigger off, averaging and persistence while the trace
    /// rolls), or a warning.
    enum class Tone { Active, Resting, Warning };
    struct Part {
        std::string text;
        Tone tone = Tone::Active;
        bool operator==(const Part& other) const { return text == other.text && tone == other.tone; }
    };
    using Line = std::vector<Part>;

    /// The badge's lines, top first; none at the defaults.
    static std::vector<Line> Compose(const Modes& modes);
    /// The parts of `line` as drawn, two spaces apart.
    static std::string Text(const Line& line);

    explicit DisplayModeLayer(const DisplayModes& modes) : modes(modes) {}

    /// The lines as of the last Revision.
    const std::vector<Line>& Shown() const { return shown; }
    /// Where the last frame drew the badge, in the canvas's device pixels
    /// from its top left; empty when it drew none.
    wxRect DrawnBox() const { return drawnBox; }

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    Modes Current() const;
    /// Renders `shown` into `pixels` (premultiplied RGBA, bottom row first)
    /// at the canvas's device pixel size, each line right-aligned.
    void Render(VantorGraphGL& canvas);

    const DisplayModes& modes;
    std::vector<Line> shown;
    unsigned long revision = 0;

    std::vector<Line> rendered;  ///< what `pixels` hold
    double renderedScale = 0;
    std::vector<unsigned char> pixels;
    int pixelsWidth = 0, pixelsHeight = 0;
    int lineHeight = 0;
    wxRect drawnBox;
};

#endif  // VANTOR_DISPLAY_MODE_LAYER_H
