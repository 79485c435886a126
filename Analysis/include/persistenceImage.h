// Where one input's past traces have passed, faded by their age: a density
// image of fixed size, whatever the sweep rate, rather than a list of old
// sweeps.
#ifndef VANTOR_PERSISTENCE_IMAGE_H
#define VANTOR_PERSISTENCE_IMAGE_H

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

/// A box of cells, first to last inclusive; empty when first > last.
struct CellBox {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

/// Each sweep's trace adds to the cells it passes through, once a sweep
/// however often it runs through a cell, with a weight that decays
/// exponentially with its age so that a single trace stays visible for the
/// persistence time and no longer. A cell's brightness says how often the
/// recent traces passed through it, on a logarithmic scale, so that a glitch
/// seen once shows beside a trace seen every sweep.
///
/// The decay is kept as one scale for the whole image, renormalised about
/// once per persistence time, so fading costs nothing per cell and frame.
/// Each row remembers the columns it has lit, so shading visits only where
/// traces have been.
class PersistenceImage {
public:
    static constexpr double kInfinite = std::numeric_limits<double>::infinity();
    /// The brightness of a trace about to fade out, or of one seen once in Infinite.
    static constexpr float kFaintest = 0.25f;

    /// `width` × `height` cells; a trace stays visible for `seconds`
    /// (kInfinite: until cleared). Starts empty.
    void Configure(int width, int height, double seconds);
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Seconds() const { return seconds_; }
    /// Forgets every trace.
    void Clear();

    /// Adds one sweep's trace at time `now` (seconds, a clock that does not
    /// go back): the polyline through (xs[i], ys[i]) in cell units, x across
    /// from 0 to the width, y down from 0 to the height. What lies outside
    /// the image, and segments from a point that is no number, are left out.
    void AddTrace(const float* xs, const float* ys, std::size_t n, double now);

    /// 0 where no trace has passed within the persistence time; otherwise
    /// from kFaintest (a single trace of the persistence time's age, or in
    /// Infinite a cell passed once) up to 1 (every recent sweep passed).
    float Brightness(int x, int y, double now) const;
    /// Whether any cell is still lit at `now`.
    bool Lit(double now) const;

    /// Adds every lit cell's colour `rgb` times its brightness to `rgba`
    /// (premultiplied: width × height pixels of 4 bytes, rows top down),
    /// saturating, and raises its alpha to the brightness. Returns the box of
    /// cells it may have written.
    CellBox Shade(double now, const unsigned char rgb[3], unsigned char* rgba);

private:
    /// Folds the decay since the epoch into the cells once it has grown to a
    /// persistence time, dropping cells that have faded out.
    void Renormalise(double now);
    int ColumnOf(float x) const;
    // Each finds the span of rows a trace covers in each column it reaches,
    // into spanLo_ and spanHi_, and returns the first and last such column.
    std::pair<int, int> WalkSpans(const float* xs, const float* ys, std::size_t n);
    std::pair<int, int> GatherSpans(const float* xs, const float* ys, std::size_t n);
    /// Adds `weight` to the cells of the spans of columns `first` to `last`.
    void AddSpans(int first, int last, float weight);
    /// Weight of a trace added at `now`, on the image's current scale.
    double WeightAt(double now) const;
    /// The faintest visible stored value at `now`, and the log scale's terms.
    struct Scale {
        float visible;   ///< stored values below this have faded out
        float offset;    ///< ln of the stored value that shows as `base`
        float base;      ///< brightness of the faintest visible value
        float perNeper;  ///< brightness gained per unit of ln above it
    };
    Scale ScaleAt(double now) const;

    int width_ = 0;
    int height_ = 0;
    double seconds_ = 0.0;
    double tau_ = kInfinite;              ///< e-folding time of a trace's weight
    double visible_ = 1.0;                ///< weight below which a trace has faded out
    double epoch_ = 0.0;                  ///< when a stored value was a trace's weight as it is
    double total_ = 0.0;                  ///< the weight of every sweep added, on the same scale
    float maxCell_ = 0.0f;                ///< no stored value is larger
    bool fresh_ = true;                   ///< nothing added since the last clear: the epoch is not set
    std::vector<float> cells_;            ///< row by row
    std::vector<int> lo_, hi_;            ///< per row, the columns that may be lit
    std::vector<float> spanLo_, spanHi_;  ///< per column, one trace's rows
};

#endif  // VANTOR_PERSISTENCE_IMAGE_H
