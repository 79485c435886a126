#include "persistenceImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

/// A single trace has faded out once its weight has fallen to this.
constexpr double kFadedOut = 1.0 / 20.0;

/// ln(x) for x > 0 to about 0.004: shading takes one a lit cell and frame.
inline float FastLn(float x) {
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
        std::vector<int>(width, height).swap(lo_);
        std::vector<int>(width, -1).swap(hi_);
        std::vector<float>(width).swap(spanLo_);
        std::vector<float>(width).swap(spanHi_);
        width_ = width;
        height_ = height;
        Clear();
    }
    seconds_ = seconds;
    const bool fades = std::isfinite(seconds) && seconds > 0;
    tau_ = fades ? seconds / std::log(1.0 / kFadedOut) : kInfinite;
    visible_ = fades ? kFadedOut : 1.0;
}

void PersistenceImage::Clear() {
    for (int x = 0; x < width_; ++x) {
        if (lo_[x] <= hi_[x]) {
            float* column = &cells_[static_cast<std::size_t>(x) * height_];
            std::fill(column + lo_[x], column + hi_[x] + 1, 0.0f);
        }
        lo_[x] = height_;
        hi_[x] = -1;
    }
    total_ = 0.0;
    maxCell_ = 0.0f;
    fresh_ = true;
}

double PersistenceImage::WeightAt(double now) const {
    return std::isfinite(tau_) ? std::exp((now - epoch_) / tau_) : 1.0;
}

void PersistenceImage::Renormalise(double now) {
    if (!std::isfinite(tau_) || fresh_ || now - epoch_ < seconds_)
        return;
    const float factor = static_cast<float>(std::exp(-(now - epoch_) / tau_));
    const float visible = static_cast<float>(visible_);
    maxCell_ = 0.0f;
    for (int x = 0; x < width_; ++x) {
        if (lo_[x] > hi_[x])
            continue;
        float* column = &cells_[static_cast<std::size_t>(x) * height_];
        int lo = height_;
        int hi = -1;
        for (int y = lo_[x]; y <= hi_[x]; ++y) {
            float& cell = column[y];
            cell *= factor;
            if (cell < visible) {
                cell = 0.0f;
                continue;
            }
            lo = std::min(lo, y);
            hi = y;
            maxCell_ = std::max(maxCell_, cell);
        }
        lo_[x] = lo;
        hi_[x] = hi;
    }
    total_ *= factor;
    epoch_ = now;
}

void PersistenceImage::AddTrace(const float* xs, const float* ys, std::size_t n, double now) {
    if (n == 0 || width_ == 0 || height_ == 0)
        return;
    if (fresh_) {
        epoch_ = now;
        fresh_ = false;
    }
    Renormalise(now);
    const float weight = static_cast<float>(WeightAt(now));
    total_ += weight;

    // The columns the trace can reach, each with the span of rows it covers there.
    auto column = [this](float x) { return std::clamp(static_cast<int>(std::floor(x)), 0, width_ - 1); };
    float xMin = std::numeric_limits<float>::infinity();
    float xMax = -xMin;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
            xMin = std::min(xMin, xs[i]);
            xMax = std::max(xMax, xs[i]);
        }
    }
    if (xMin > xMax || xMax < 0 || xMin > width_)
        return;
    const int first = column(xMin);
    const int last = column(xMax);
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
        for (int x = column(x0); x <= column(x1); ++x) {
            if (x1 == x0) {
                extend(x, y0, y1);
                continue;
            }
            // The part of the segment within this column.
            const float xa = std::max(x0, static_cast<float>(x));
            const float xb = std::min(x1, static_cast<float>(x + 1));
            const float slope = (y1 - y0) / (x1 - x0);
            extend(x, y0 + slope * (xa - x0), y0 + slope * (xb - x0));
        }
    }
    if (alone) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isfinite(xs[i]) && std::isfinite(ys[i]) && xs[i] >= 0 && xs[i] <= width_)
                extend(column(xs[i]), ys[i], ys[i]);
        }
    }

    for (int x = first; x <= last; ++x) {
        if (spanLo_[x] > spanHi_[x] || spanHi_[x] < 0 || spanLo_[x] >= height_)
            continue;
        const int lo = std::max(0, static_cast<int>(std::floor(spanLo_[x])));
        const int hi = std::min(height_ - 1, static_cast<int>(std::floor(spanHi_[x])));
        float* cells = &cells_[static_cast<std::size_t>(x) * height_];
        for (int y = lo; y <= hi; ++y) {
            cells[y] += weight;
            maxCell_ = std::max(maxCell_, cells[y]);
        }
        lo_[x] = std::min(lo_[x], lo);
        hi_[x] = std::max(hi_[x], hi);
    }
}

PersistenceImage::Scale PersistenceImage::ScaleAt(double now) const {
    // A stored value s is a weight of s * decay now.
    const double decay = std::isfinite(tau_) && !fresh_ ? std::exp(-(now - epoch_) / tau_) : 1.0;
    const double visibleStored = visible_ / decay;
    // Every sweep passing through a cell makes it as bright as it gets; the
    // range never shrinks below one trace's, so a lone trace still fades.
    const double brightest = std::max(1.0, total_ * decay);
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

float PersistenceImage::Brightness(int x, int y, double now) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        return 0.0f;
    const float cell = cells_[static_cast<std::size_t>(x) * height_ + y];
    const Scale scale = ScaleAt(now);
    if (cell <= 0.0f || cell < scale.visible)
        return 0.0f;
    return std::min(1.0f, scale.base + scale.perNeper * (std::log(cell) - scale.offset));
}

bool PersistenceImage::Lit(double now) const {
    return maxCell_ > 0.0f && maxCell_ >= ScaleAt(now).visible;
}

CellBox PersistenceImage::Shade(double now, const unsigned char rgb[3], unsigned char* rgba) {
    Renormalise(now);
    CellBox box{width_, -1, height_, -1};
    if (!Lit(now))
        return box;
    const Scale scale = ScaleAt(now);
    const float visible = std::max(scale.visible, std::numeric_limits<float>::min());
    for (int x = 0; x < width_; ++x) {
        if (lo_[x] > hi_[x])
            continue;
        const float* cells = &cells_[static_cast<std::size_t>(x) * height_];
        unsigned char* pixel = rgba + (static_cast<std::size_t>(x) * height_ + lo_[x]) * 4;
        for (int y = lo_[x]; y <= hi_[x]; ++y, pixel += 4) {
            if (cells[y] < visible)
                continue;
            const float b = std::min(1.0f, scale.base + scale.perNeper * (FastLn(cells[y]) - scale.offset));
            pixel[0] = AddSaturating(pixel[0], rgb[0] * b);
            pixel[1] = AddSaturating(pixel[1], rgb[1] * b);
            pixel[2] = AddSaturating(pixel[2], rgb[2] * b);
            pixel[3] = std::max(pixel[3], static_cast<unsigned char>(255.0f * b + 0.5f));
        }
        box.x0 = std::min(box.x0, x);
        box.x1 = x;
        box.y0 = std::min(box.y0, lo_[x]);
        box.y1 = std::max(box.y1, hi_[x]);
    }
    return box;
}
