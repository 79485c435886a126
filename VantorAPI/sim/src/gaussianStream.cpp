#include "gaussianStream.h"

#include <cmath>

namespace vantor_sim::detail {
namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// The SplitMix64 finaliser. Output i of a SplitMix64 generator seeded with k is
// mix(k + (i + 1) * kGolden), so any output can be had without those before it.
constexpr std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double unitOpenBelow(std::uint64_t bits) {
    return static_cast<double>((bits >> 11) + 1) * 0x1.0p-53;
}  // (0, 1]

double density(double x) {
    return std::exp(-0.5 * x * x);
}

// Marsaglia and Tsang's ziggurat with Doornik's choice of independent bits for the layer and
// the abscissa: 128 layers of equal area under the normal density. Nearly every deviate costs
// one random number, a table lookup and a compare, which the read path's budget needs.
constexpr int kLayers = 128;
constexpr double kTailStart = 3.442619855899;
constexpr double kLayerArea = 9.91256303526217e-3;

struct Ziggurat {
    double edge[kLayers + 1];    ///< right edge of each layer; edge[0] is the base's width, tail included
    double inner[kLayers];       ///< edge[i + 1] / edge[i]: below it a point lies under the curve for sure
    double height[kLayers + 1];  ///< density at each edge

    Ziggurat() {
        edge[0] = kLayerArea / density(kTailStart);
        edge[1] = kTailStart;
        for (int i = 2; i < kLayers; ++i) {
            edge[i] = std::sqrt(-2.0 * std::log(kLayerArea / edge[i - 1] + density(edge[i - 1])));
        }
        edge[kLayers] = 0.0;
        for (int i = 0; i <= kLayers; ++i) {
            height[i] = density(edge[i]);
        }
        for (int i = 0; i < kLayers; ++i) {
            inner[i] = edge[i + 1] / edge[i];
        }
    }
};

const Ziggurat kZiggurat;

// Further random numbers for the rare deviate that needs them, drawn from a SplitMix64
// sequence seeded by its first number so that it still depends on nothing but its index.
class Draws {
public:
    explicit Draws(std::uint64_t first) : seed_(first) {}
    std::uint64_t next() { return mix(seed_ + ++count_ * kGolden); }

private:
    std::uint64_t seed_;
    std::uint64_t count_ = 0;
};

// Beyond the last layer's edge, by Marsaglia's exponential rejection.
double tailDeviate(bool positive, Draws& draws) {
    double x = 0.0;
    double y = 0.0;
    do {
        x = -std::log(unitOpenBelow(draws.next())) / kTailStart;
        y = -std::log(unitOpenBelow(draws.next()));
    } while (y + y < x * x);
    return positive ? kTailStart + x : -(kTailStart + x);
}

}  // namespace

GaussianStream::GaussianStream(std::initializer_list<std::uint64_t> name) {
    std::uint64_t key = kGolden;
    for (std::uint64_t part : name) {
        key = mix(key ^ mix(part + kGolden));
    }
    key_ = key;
}

double GaussianStream::at(std::uint64_t index) const {
    std::uint64_t bits = mix(key_ + (index + 1) * kGolden);
    Draws draws(bits);
    for (;;) {
        const int layer = static_cast<int>(bits & (kLayers - 1));
        // The top 53 bits as a signed fraction in [-1, 1); the layer came from the low bits.
        const double u = static_cast<double>(static_cast<std::int64_t>(bits) >> 11) * 0x1.0p-52;
        const double x = u * kZiggurat.edge[layer];
        if (std::fabs(u) < kZiggurat.inner[layer]) {
            return x;
        }
        if (layer == 0) {
            return tailDeviate(u > 0.0, draws);
        }
        const double below = kZiggurat.height[layer];
        const double above = kZiggurat.height[layer + 1];
        if (below + unitOpenBelow(draws.next()) * (above - below) < density(x)) {
            return x;
        }
        bits = draws.next();
    }
}

void GaussianStream::addTo(double* out, std::uint64_t first, int count, double rms) const {
    for (int i = 0; i < count; ++i) {
        out[i] += rms * at(first + static_cast<std::uint64_t>(i));
    }
}

}  // namespace vantor_sim::detail
