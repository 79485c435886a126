#include "toneAnalysis.h"

#include <algorithm>
#include <cmath>

#include "fourierAnalysis.h"

namespace {

/// A peak is placed to a millionth of a bin; false position (Illinois)
/// gets there in a handful of steps, the most it is allowed is a bisection's.
constexpr double kPlacedTo = 1e-6;
constexpr int kPlacingSteps = 20;
constexpr std::size_t kHighestHarmonic = 10;
/// A fundamental stands this far above the spectrum's median bin: the
/// largest of thousands of bins of noise alone comes within 12 dB of it,
/// and figures of a noise peak would only mislead.
constexpr double kToneAboveMedian = 100.0;  // 20 dB

/// Bins [first, last] clipped to the spectrum.
struct BinRange {
    std::size_t first = 0;
    std::size_t last = 0;

    bool Contains(std::size_t k) const { return k >= first && k <= last; }
};

BinRange LobeAround(std::size_t centre, std::size_t lobe, std::size_t highest) {
    return {centre > lobe ? centre - lobe : 0, std::min(centre + lobe, highest)};
}

double SumOver(const std::vector<double>& power, const BinRange& range) {
    double sum = 0.0;
    for (std::size_t k = range.first; k <= range.last; ++k)
        sum += power[k];
    return sum;
}

Figure Valid(double value) {
    return Figure{value, std::isfinite(value)};
}

}  // namespace

SpectralPeak PeakAt(const std::vector<double>& power, const SpectrumShape& shape, std::size_t bin) {
    SpectralPeak peak{bin, static_cast<double>(bin) * shape.binHz, power[bin]};
    const std::size_t highest = power.size() - 1;
    const double top = std::sqrt(power[bin]);
    const double below = bin > 0 ? std::sqrt(power[bin - 1]) : 0.0;
    const double above = bin < highest ? std::sqrt(power[bin + 1]) : 0.0;
    if (!(top > 0.0))
        return peak;

    // A tone δ bins above `bin` (0 ≤ δ ≤ ½) is seen there at R(δ) and on the
    // next bin at R(1 − δ): their ratio grows with δ, from R(1) / R(0) to 1.
    const bool upward = above >= below;
    const double ratio = (upward ? above : below) / top;
    auto response = [&](double offset) { return WindowResponse(shape.window, shape.samples, offset); };
    auto seenRatio = [&](double delta) { return response(1.0 - delta) / response(delta); };
    const double atZero = seenRatio(0.0);
    double delta = 0.0;
    if (ratio >= 1.0) {
        delta = 0.5;
    } else if (ratio > atZero) {
        // False position on R(1 − δ) / R(δ) − ratio, which rises through
        // zero on [0, ½]; the Illinois halving keeps either end from sticking.
        double low = 0.0;
        double high = 0.5;
        double fLow = atZero - ratio;
        double fHigh = 1.0 - ratio;
        int side = 0;
        for (int step = 0; step < kPlacingSteps; ++step) {
            const double previous = delta;
            delta = (low * fHigh - high * fLow) / (fHigh - fLow);
            const double f = seenRatio(delta) - ratio;
            if (f == 0.0 || (step > 0 && std::fabs(delta - previous) < kPlacedTo))
                break;
            if (f < 0.0) {
                low = delta;
                fLow = f;
                if (side == -1)
                    fHigh /= 2;
                side = -1;
            } else {
                high = delta;
                fHigh = f;
                if (side == 1)
                    fLow /= 2;
                side = 1;
            }
        }
    }
    peak.hz = (static_cast<double>(bin) + (upward ? delta : -delta)) * shape.binHz;
    const double seen = response(delta);
    peak.meanSquare = power[bin] / (seen * seen);
    return peak;
}

std::vector<SpectralPeak> FindPeaks(const std::vector<double>& power, const SpectrumShape& shape,
                                    std::size_t count) {
    std::vector<SpectralPeak> peaks;
    if (power.size() < 3 || count == 0)
        return peaks;
    const std::size_t lobe = FiguresOf(shape.window).mainLobeBins;
    const std::size_t highest = power.size() - 1;
    std::vector<std::size_t> tops;
    for (std::size_t k = lobe + 1; k <= highest; ++k) {
        if (power[k] > 0.0 && power[k] > power[k - 1] && (k == highest || power[k] >= power[k + 1]))
            tops.push_back(k);
    }
    // Tops are two bins apart at least, so a peak taken passes over no more
    // than `lobe` others: only the largest few need sorting.
    const std::size_t wanted = std::min(tops.size(), count * (lobe + 1));
    auto larger = [&](std::size_t a, std::size_t b) { return power[a] > power[b]; };
    std::partial_sort(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(wanted), tops.end(), larger);
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < wanted && taken.size() < count; ++i) {
        const std::size_t k = tops[i];
        const bool apart = std::all_of(taken.begin(), taken.end(),
                                       [&](std::size_t t) { return (k > t ? k - t : t - k) > lobe; });
        if (apart)
            taken.push_back(k);
    }
    for (std::size_t k : taken)
        peaks.push_back(PeakAt(power, shape, k));
    return peaks;
}

DistortionFigures Distortion(const std::vector<double>& power, const SpectrumShape& shape) {
    DistortionFigures figures;
    const std::vector<SpectralPeak> peaks = FindPeaks(power, shape, 2);
    if (peaks.empty())
        return figures;
    const SpectralPeak& fundamental = peaks[0];
    std::vector<double> sorted(power);
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    if (!(power[fundamental.bin] >= kToneAboveMedian * *middle))
        return figures;
    if (peaks.size() > 1)
        figures.sfdr = Valid(PowerDecibels(fundamental.meanSquare / peaks[1].meanSquare));

    const WindowFigures window = FiguresOf(shape.window);
    const std::size_t lobe = window.mainLobeBins;
    const std::size_t highest = power.size() - 1;
    // A fundamental within two lobes of DC shares bins with DC or with its
    // own second harmonic: nothing can be told apart.
    if (fundamental.bin <= 2 * lobe)
        return figures;
    const BinRange dc{0, lobe};
    const BinRange fundamentalBins = LobeAround(fundamental.bin, lobe, highest);
    std::vector<BinRange> harmonics;
    const double nyquistHz = static_cast<double>(highest) * shape.binHz;
    for (std::size_t h = 2; h <= kHighestHarmonic; ++h) {
        const double hz = static_cast<double>(h) * fundamental.hz;
        if (hz >= nyquistHz)
            break;
        harmonics.push_back(
            LobeAround(static_cast<std::size_t>(std::lround(hz / shape.binHz)), lobe, highest));
    }

    const double signal = SumOver(power, fundamentalBins) / window.enbwBins;
    double harmonicPower = 0.0;
    for (const BinRange& range : harmonics)
        harmonicPower += SumOver(power, range) / window.enbwBins;
    double noise = 0.0;
    std::size_t noiseBins = 0;
    for (std::size_t k = dc.last + 1; k <= highest; ++k) {
        const bool inHarmonic =
            std::any_of(harmonics.begin(), harmonics.end(), [k](const BinRange& r) { return r.Contains(k); });
        if (fundamentalBins.Contains(k) || inHarmonic)
            continue;
        noise += power[k];
        ++noiseBins;
    }
    const std::size_t bandBins = highest - dc.last;
    if (noiseBins > 0)
        noise = noise / window.enbwBins * static_cast<double>(bandBins) / static_cast<double>(noiseBins);

    if (!harmonics.empty())
        figures.thd = Valid(std::sqrt(harmonicPower / signal));
    if (noiseBins > 0 && noise > 0.0)
        figures.snr = Valid(PowerDecibels(signal / noise));
    if (noiseBins > 0 && noise + harmonicPower > 0.0) {
        figures.sinad = Valid(PowerDecibels(signal / (noise + harmonicPower)));
        figures.enob = Valid((figures.sinad.value - 1.76) / 6.02);
    }
    return figures;
}
