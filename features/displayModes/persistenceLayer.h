// The persistence picture on the trace canvas: each input's past traces, in
// its colour, brighter where they passed more often, fading with their age.
#ifndef VANTOR_PERSISTENCE_LAYER_H
#define VANTOR_PERSISTENCE_LAYER_H

#include <GL/gl.h>

#include <array>
#include <vector>

#include "canvasLayer.h"
#include "persistenceImage.h"

struct CompleteSweep;
class VantorGraphGL;

/// One density image per input, the size of the plot area in device pixels,
/// cleared whenever the picture changes (a setting that changes it, the
/// canvas's size, a channel's scale or switch, the display mode, roll).
class PersistenceLayer : public CanvasLayer {
public:
    explicit PersistenceLayer(VantorGraphGL& canvas) : canvas(canvas) {}

    /// 0 for off (no memory kept), a number of seconds, or
    /// PersistenceImage::kInfinite. Starts with nothing to show.
    void SetPersistence(double seconds);
    double Persistence() const { return seconds; }
    /// Forgets every past trace.
    void Clear();
    /// GUI thread: adds the trace of each input the canvas draws, as the
    /// canvas's last frame placed it.
    void AddSweep(const CompleteSweep& sweep);
    /// The brightness (0 to 1) of input `channel`'s (1 to 4) past traces at
    /// the device pixel (x, y) of the canvas, now.
    float BrightnessAt(int channel, int x, int y) const;

    unsigned long Revision() override;
    void Draw(VantorGraphGL& canvas) override;

private:
    /// Everything the images' pixels depend on besides the traces.
    struct Picture {
        int width = 0, height = 0;
        bool xy = false;
        bool rolling = false;
        unsigned pictureChanges = 0;
        bool on[4] = {};
        double mVdiv[4] = {}, mVmid[4] = {};
        bool operator==(const Picture& other) const;
    };
    Picture CurrentPicture() const;
    /// Clears the images when the picture has changed since they were drawn into.
    void FollowPicture();
    static double Now();
    /// Draws `rgba`'s box `box` of cells over the plot area.
    void DrawShaded(const CellBox& box);

    VantorGraphGL& canvas;
    double seconds = 0.0;
    Picture picture;
    std::array<PersistenceImage, 4> images;
    std::vector<float> xs, ys;        ///< one trace's points, reused
    std::vector<unsigned char> rgba;  ///< the shaded picture, column by column
    CellBox shaded;                   ///< where the last frame wrote `rgba`
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;
    bool wasLit = false;
    unsigned long revision = 0;
};

#endif  // VANTOR_PERSISTENCE_LAYER_H
