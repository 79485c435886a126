// The reference traces on the canvas: each input and math trace of Ref A and Ref B dimmed
// in its colour under the live traces, where it was on the screen when it
// was taken, with a label that says what it is.
#ifndef VANTOR_REFERENCE_LAYER_H
#define VANTOR_REFERENCE_LAYER_H

#include <wx/colour.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "canvasLayer.h"

/// One input or math trace of a reference, on the scale it was taken with.
struct ReferenceInput {
    int input = 1;  ///< 1 to 4; 0 for a math trace
    /// A math trace's reference: 1 to 4 for M1 …; 0 for an input's.
    int math = 0;
    std::string name;  ///< a math trace's, as it was called ("M1" or the user's)
    std::string unit;  ///< a math trace's
    wxColour colour;   ///< a math trace's; an input's is its channel's
    /// Per division and at the centre line, in thousandths of the unit.
    double mVdiv = 2000;
    double mVmid = 0;
    /// Runs of (position across the graph 0 to 1, volts), each drawn as one line.
    std::vector<std::vector<std::pair<double, double>>> strips;
    /// The samples that are measured: one sweep from its start, evenly
    /// `intervalSeconds` apart.
    std::vector<double> volts;
    double intervalSeconds = 0;
};

struct Reference {
    std::vector<ReferenceInput> inputs;  ///< empty: no reference
    double secondsPerDivision = 0;
};

class ReferenceLayer : public CanvasLayer {
public:
    /// The two references, index 0 for Ref A.
    static constexpr int kCount = 2;

    explicit ReferenceLayer(const wxColour* chColors) : chColors(chColors) {}

    void Set(int index, Reference reference);
    void Clear();
    const Reference& Get(int index) const { return references[index]; }
    bool Empty() const;
    /// "Ref A: Ch1, 1 ms/div".
    std::string Label(int index) const;

    unsigned long Revision() override { return revision; }
    void Draw(VantorGraphGL& canvas) override;

private:
    struct Text {
        std::string label;
        double scale = 0;
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;  ///< RGBA, bottom row first
    };
    void DrawLabel(VantorGraphGL& canvas, int index, int row);

    const wxColour* chColors;
    std::array<Reference, kCount> references;
    std::array<Text, kCount> texts;
    unsigned long revision = 0;
};

#endif  // VANTOR_REFERENCE_LAYER_H
