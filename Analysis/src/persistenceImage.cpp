/*
 * Accumulates traces in a grid of float cells and turns them into pixels that fade with age.
 * Rather than dimming the cells as time passes, it adds a new trace with a weight that grows
 * exponentially from epoch_, and raises the limit for showing a cell alongside. AddTrace reduces a
 * polyline to one vertical span a column, in spanLo_ and spanHi_, and adds the weight to the cells
 * covered; Shade, Lit and Brightness read them through ScaleAt. Renormalise moves the epoch on
 * before the stored values grow large.
 */
#include "persistenceImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

/// A single trace has faded out once its weight has fallen to this.
constexpr double kFadedOut = 1.0 / 20.0;

/// ln(x) for x > 0 to about 0.004: shading takes one a lit cell and frame.
inline float FastLn(float x) {
    // The exponent field less its bias of 127 is the whole part of log2. For x = 8 the exponent is
    // 3 and the mantissa 1, the polynomial yields 0.005, and 3.005 * 0.693 is 2.083 against a true
    // 2.079. Zero and denormals do not fit this scheme, so Shade keeps them out.
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    bits = (bits & 0x007FFFFF) | 0x3F800000;
    float mantissa;
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    // The polynomial gives log2 of the mantissa plus one.
    const float log2Mantissa = (-0.34484843f * mantissa + 2.02466578f) * mantissa - 1.67487759f;
    return (static_cast<float>(exponent) + log2Mantissa) * 0.69314718f;
}

inline unsigned char AddSaturating(unsigned char to, float amount) {
    const int sum = to + static_cast<int>(amount + 0.5f);
    return static_cast<unsigned char>(sum > 255 ? 255 : sum);
}

}  // namespace

void PersistenceImage::Configure(int width, int height, double seconds) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) {
        Clear();
    } else {
        // Swapped rather than resized, so that a smaller image, or none, gives the memory back.
        std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f).swap(cells_);
        // lo = width with hi = -1 marks a row with nothing lit, and lets min and max grow the
        // range from there.
        std::vector<int>(height, width).swap(lo_);
        std::vector<int>(height, -1).swap(hi_);
        std::vector<float>(width).swap(spanLo_);
        std::vector<float>(width).swap(spanHi_);
        width_ = width;
        height_ = height;
        Clear();
    }
    seconds_ = seconds;
    const bool fades = std::isfinite(seconds) && seconds > 0;
    // Chosen so that exp(-seconds / tau_) is 1/20: a trace of weight 1 reaches kFadedOut just as
    // its time is up. For 3 seconds tau_ is about 1.0. A zero, negative or non-finite time means
    // no fading.
    tau_ = fades ? seconds / std::log(1.0 / kFadedOut) : kInfinite;
    visible_ = fades ? kFadedOut : 1.0;
}

// Zeroes only the stretch that each row's range marks as touched, so the ranges must cover every
// non-zero cell.
void PersistenceImage::Clear() {
    for (int y = 0; y < height_; ++y) {
        if (lo_[y] <= hi_[y]) {
            float* row = &cells_[static_cast<std::size_t>(y) * width_];
            std::fill(row + lo_[y], row + hi_[y] + 1, 0.0f);
        }
        lo_[y] = width_;
        hi_[y] = -1;
    }
    total_ = 0.0;
    maxCell_ = 0.0f;
    fresh_ = true;
}

// The weight of a trace arriving now, where one drawn at epoch_ counts 1: older traces fade by
// comparison, without their cells being touched.
double PersistenceImage::WeightAt(double now) const {
    return std::isfinite(tau_) ? std::exp((now - epoch_) / tau_) : 1.0;
}

// Moves the epoch to now once seconds_ have passed. The cells, maxCell_ and total_ all shrink by
// the same factor, 1/20 after exactly one period, so what is still visible keeps its brightness.
void PersistenceImage::Renormalise(double now) {
    if (!std::isfinite(tau_) || fresh_ || now - epoch_ < seconds_)
        return;
    const float factor = static_cast<float>(std::exp(-(now - epoch_) / tau_));
    const float visible = static_cast<float>(visible_);
    maxCell_ = 0.0f;
    for (int y = 0; y < height_; ++y) {
        if (lo_[y] > hi_[y])
            continue;
        float* row = &cells_[static_cast<std::size_t>(y) * width_];
        int lo = width_;
        int hi = -1;
        for (int x = lo_[y]; x <= hi_[y]; ++x) {
            float& cell = row[x];
            cell *= factor;
            if (cell < visible) {
                cell = 0.0f;
                continue;
            }
            lo = std::min(lo, x);
            hi = x;
            maxCell_ = std::max(maxCell_, cell);
        }
        lo_[y] = lo;
        hi_[y] = hi;
    }
    total_ *= factor;
    epoch_ = now;
}

void PersistenceImage::AddTrace(const float* xs, const float* ys, std::size_t n, double now) {
    if (n == 0 || width_ == 0 || height_ == 0)
        return;
    // Renormalise and WeightAt both measure from epoch_, so the first trace has to set it before
    // either runs; its own weight is then 1.
    if (fresh_) {
        epoch_ = now;
        fresh_ = false;
    }
    Renormalise(now);
    const float weight = static_cast<float>(WeightAt(now));
    // Counts the trace even if it misses the image: ScaleAt takes total_ as the value of a cell
    // that every trace went through.
    total_ += weight;

    // A sweep's trace runs left to right: the common case gets the walk that
    // keeps the column under way aside, any other polyline the general way.
    bool walkable = true;
    for (std::size_t i = 0; i < n && walkable; ++i)
        walkable = std::isfinite(xs[i]) && std::isfinite(ys[i]) && (i == 0 || xs[i] >= xs[i - 1]);
    const std::pair<int, int> columns = walkable ? WalkSpans(xs, ys, n) : GatherSpans(xs, ys, n);
    AddSpans(columns.first, columns.second, weight);
}

int PersistenceImage::ColumnOf(float x) const {
    return x <= 0 ? 0 : std::min(static_cast<int>(x), width_ - 1);
}

// Needs finite points whose x never falls. Neighbouring segments share an end, so every column
// from first to last is written and no span left by an earlier trace is read. {width_, -1} means
// that no column was met.
std::pair<int, int> PersistenceImage::WalkSpans(const float* xs, const float* ys, std::size_t n) {
    int first = width_;
    int last = -1;
    int column = -1;
    float lo = 0, hi = 0;
    // Each column is walked in one stretch, so its span is complete as the walk leaves it.
    auto visit = [&](int x, float a, float b) {
        const float segmentLo = a < b ? a : b;
        const float segmentHi = a < b ? b : a;
        if (x == column) {
            lo = segmentLo < lo ? segmentLo : lo;
            hi = segmentHi > hi ? segmentHi : hi;
            return;
        }
        if (column >= 0) {
            spanLo_[column] = lo;
            spanHi_[column] = hi;
        }
        column = x;
        lo = segmentLo;
        hi = segmentHi;
        first = std::min(first, x);
        last = std::max(last, x);
    };
    const float right = static_cast<float>(width_);
    if (n == 1 && xs[0] >= 0 && xs[0] <= right)
        visit(ColumnOf(xs[0]), ys[0], ys[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float x0 = xs[i], x1 = xs[i + 1], y0 = ys[i], y1 = ys[i + 1];
        if (x1 < 0 || x0 > right)
            continue;
        const int c0 = ColumnOf(x0);
        const int c1 = ColumnOf(x1);
        // Takes vertical segments too, so the division for the slope below never meets x1 == x0.
        if (c0 == c1) {
            visit(c0, y0, y1);
            continue;
        }
        // The part of the segment within each column it crosses.
        const float slope = (y1 - y0) / (x1 - x0);
        // From (1.5, 0) to (3.5, 4) the slope is 2: column 1 gets 0 to 1, column 2 gets 1 to 3 and
        // column 3 gets 3 to 4.
        float xa = std::max(x0, static_cast<float>(c0));
        for (int x = c0; x <= c1; ++x) {
            const float xb = std::min(x1, static_cast<float>(x + 1));
            visit(x, y0 + slope * (xa - x0), y0 + slope * (xb - x0));
            xa = xb;
        }
    }
    if (column >= 0) {
        spanLo_[column] = lo;
        spanHi_[column] = hi;
    }
    return {first, last};
}

std::pair<int, int> PersistenceImage::GatherSpans(const float* xs, const float* ys, std::size_t n) {
    float xMin = std::numeric_limits<float>::infinity();
    float xMax = -xMin;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
            xMin = std::min(xMin, xs[i]);
            xMax = std::max(xMax, xs[i]);
        }
    }
    if (xMin > xMax || xMax < 0 || xMin > width_)
        return {width_, -1};
    const int first = ColumnOf(xMin);
    const int last = ColumnOf(xMax);
    // Columns that no segment reaches keep this inverted span, which AddSpans skips.
    std::fill(spanLo_.begin() + first, spanLo_.begin() + last + 1, std::numeric_limits<float>::infinity());
    std::fill(spanHi_.begin() + first, spanHi_.begin() + last + 1, -std::numeric_limits<float>::infinity());
    auto extend = [this](int x, float y0, float y1) {
        spanLo_[x] = std::min(spanLo_[x], std::min(y0, y1));
        spanHi_[x] = std::max(spanHi_[x], std::max(y0, y1));
    };

    bool alone = true;  // a point with no finite neighbour is drawn as a point
    for (std::size_t i = 0; i + 1 < n; ++i) {
        float x0 = xs[i], y0 = ys[i], x1 = xs[i + 1], y1 = ys[i + 1];
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            continue;
        alone = false;
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (x1 < 0 || x0 > width_)
            continue;
        for (int x = ColumnOf(x0); x <= ColumnOf(x1); ++x) {
            if (x1 == x0) {
                extend(x, y0, y1);
                continue;
            }
            const float xa = std::max(x0, static_cast<float>(x));
            const float xb = std::min(x1, static_cast<float>(x + 1));
            const float slope = (y1 - y0) / (x1 - x0);
            extend(x, y0 + slope * (xa - x0), y0 + slope * (xb - x0));
        }
    }
    // Reached only when no two neighbours are both finite, as when samples alternate with NaN.
    if (alone) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isfinite(xs[i]) && std::isfinite(ys[i]) && xs[i] >= 0 && xs[i] <= width_)
                extend(ColumnOf(xs[i]), ys[i], ys[i]);
        }
    }
    return {first, last};
}

void PersistenceImage::AddSpans(int first, int last, float weight) {
    auto row = [](float y) {
        // Floor: the cast truncates toward zero, so -0.5 becomes 0 and the comparison takes it to
        // -1.
        const int i = static_cast<int>(y);
        return i - (y < static_cast<float>(i));
    };
    // Column by column, each column's rows: a trace runs nearly along the
    // rows, so consecutive cells are mostly side by side in memory.
    for (int x = first; x <= last; ++x) {
        if (spanLo_[x] > spanHi_[x] || spanHi_[x] < 0 || spanLo_[x] >= height_)
            continue;
        const int lo = std::max(0, row(spanLo_[x]));
        const int hi = std::min(height_ - 1, row(spanHi_[x]));
        // One weight a cell however often the trace crosses it within the column, since its
        // segments were merged into one span.
        for (int y = lo; y <= hi; ++y) {
            float& cell = cells_[static_cast<std::size_t>(y) * width_ + x];
            cell += weight;
            maxCell_ = std::max(maxCell_, cell);
            lo_[y] = std::min(lo_[y], x);
            hi_[y] = std::max(hi_[y], x);
        }
    }
}

PersistenceImage::Scale PersistenceImage::ScaleAt(double now) const {
    // A stored value s is a weight of s * decay now.
    const double decay = std::isfinite(tau_) && !fresh_ ? std::exp(-(now - epoch_) / tau_) : 1.0;
    const double visibleStored = visible_ / decay;
    // Every sweep passing through a cell makes it as bright as it gets; the
    // range never shrinks below one trace's, so a lone trace still fades.
    const double brightest = std::max(1.0, total_ * decay);
    // Brightness runs on a log scale from visible_ up to brightest. For a lone fading trace that
    // is ln 20, about 3.0; after one tau_ it has lost 1 of this and stands two thirds of the way
    // up.
    const double range = std::log(brightest / visible_);
    Scale scale;
    scale.visible = static_cast<float>(visibleStored);
    scale.offset = static_cast<float>(std::log(visibleStored));
    if (range < 1e-9) {
        scale.base = 1.0f;  // Infinite after one sweep: whatever is lit, every sweep lit
        scale.perNeper = 0.0f;
    } else {
        scale.base = kFaintest;
        scale.perNeper = static_cast<float>((1.0 - kFaintest) / range);
    }
    return scale;
}

// Reads without renormalising: the limit from ScaleAt moves with now, so a cell that has faded
// since still answers 0.
float PersistenceImage::Brightness(int x, int y, double now) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        return 0.0f;
    const float cell = cells_[static_cast<std::size_t>(y) * width_ + x];
    const Scale scale = ScaleAt(now);
    if (cell <= 0.0f || cell < scale.visible)
        return 0.0f;
    return std::min(1.0f, scale.base + scale.perNeper * (std::log(cell) - scale.offset));
}

bool PersistenceImage::Lit(double now) const {
    return maxCell_ > 0.0f && maxCell_ >= ScaleAt(now).visible;
}

// Adds onto what rgba already holds, width_ * height_ pixels of four bytes: colours sum and alpha
// takes the larger value, so repeated calls can build up one picture. With nothing lit the box
// comes back inverted.
CellBox PersistenceImage::Shade(double now, const unsigned char rgb[3], unsigned char* rgba) {
    Renormalise(now);
    CellBox box{width_, -1, height_, -1};
    if (!Lit(now))
        return box;
    const Scale scale = ScaleAt(now);
    // The floor keeps zero and denormal cells from FastLn even if scale.visible underflows to 0.
    const float visible = std::max(scale.visible, std::numeric_limits<float>::min());
    for (int y = 0; y < height_; ++y) {
        if (lo_[y] > hi_[y])
            continue;
        const float* cells = &cells_[static_cast<std::size_t>(y) * width_];
        unsigned char* pixel = rgba + (static_cast<std::size_t>(y) * width_ + lo_[y]) * 4;
        for (int x = lo_[y]; x <= hi_[y]; ++x, pixel += 4) {
            if (cells[x] < visible)
                continue;
            const float b = std::min(1.0f, scale.base + scale.perNeper * (FastLn(cells[x]) - scale.offset));
            pixel[0] = AddSaturating(pixel[0], rgb[0] * b);
            pixel[1] = AddSaturating(pixel[1], rgb[1] * b);
            pixel[2] = AddSaturating(pixel[2], rgb[2] * b);
            pixel[3] = std::max(pixel[3], static_cast<unsigned char>(255.0f * b + 0.5f));
        }
        box.y0 = std::min(box.y0, y);
        box.y1 = y;
        box.x0 = std::min(box.x0, lo_[y]);
        box.x1 = std::max(box.x1, hi_[y]);
    }
    return box;
}
