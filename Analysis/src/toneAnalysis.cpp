#include "toneAnalysis.h"

#include <algorithm>
#include <cmath>

#include "fourierAnalysis.h"
#include "toneFit.h"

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

double NoiseFloor(const std::vector<double>& power, const SpectrumShape& shape) {
    const std::size_t lobe = FiguresOf(shape.window).mainLobeBins;
    if (power.size() <= lobe + 1)
        return 0.0;
    std::vector<double> band(power.begin() + static_cast<std::ptrdiff_t>(lobe + 1), power.end());
    const auto middle = band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2);
    std::nth_element(band.begin(), middle, band.end());
    return *middle / std::log(2.0);
}

std::vector<SpectralPeak> FindPeaks(const std::vector<double>& power, const SpectrumShape& shape,
                                    std::size_t count, double prominenceDb) {
    std::vector<SpectralPeak> peaks;
    if (power.size() < 3 || count == 0)
        return peaks;
    const std::size_t lobe = FiguresOf(shape.window).mainLobeBins;
    const std::size_t highest = power.size() - 1;
    const double prominence = std::pow(10.0, prominenceDb / 10);
    const double floor = NoiseFloor(power, shape);
    // Only tops above the floor by the prominence are placed between bins
    // (placing every top of a long sweep's noise would cost milliseconds);
    // they are ranked by the level placing makes good, which differs from
    // the top bin's by up to the window's loss between bins.
    std::vector<SpectralPeak> candidates;
    for (std::size_t k = lobe + 1; k <= highest; ++k) {
        const bool top =
            power[k] > 0.0 && power[k] > power[k - 1] && (k == highest || power[k] >= power[k + 1]);
        if (top && power[k] >= prominence * floor)
            candidates.push_back(PeakAt(power, shape, k));
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const SpectralPeak& a, const SpectralPeak& b) {
        return a.meanSquare > b.meanSquare;
    });
    // What a larger peak leaks into bin k through the window, its image
    // below zero too.
    auto leakage = [&](std::size_t k) {
        double sum = 0.0;
        for (const SpectralPeak& p : peaks) {
            const double at = shape.binHz > 0 ? p.hz / shape.binHz : static_cast<double>(p.bin);
            const double kd = static_cast<double>(k);
            const double direct = WindowResponse(shape.window, shape.samples, kd - at);
            const double image = WindowResponse(shape.window, shape.samples, kd + at);
            sum += p.meanSquare * (direct * direct + image * image);
        }
        return sum;
    };
    for (const SpectralPeak& candidate : candidates) {
        if (peaks.size() == count)
            break;
        const std::size_t k = candidate.bin;
        const bool apart = std::all_of(peaks.begin(), peaks.end(), [&](const SpectralPeak& p) {
            return (k > p.bin ? k - p.bin : p.bin - k) > lobe;
        });
        if (apart && power[k] >= prominence * (floor + leakage(k)))
            peaks.push_back(candidate);
    }
    return peaks;
}

namespace {

/// The fundamental stands this far above the median bin: 20 dB over the
/// median is 18.4 dB over the mean floor.
const double kFundamentalProminenceDb = 10.0 * std::log10(kToneAboveMedian * std::log(2.0));

Figure Unmade(const char* reason) {
    Figure figure;
    figure.reason = reason;
    return figure;
}

Figure Made(double value, const char* otherwise) {
    return std::isfinite(value) ? Figure{value, true, {}} : Unmade(otherwise);
}

/// The largest peak of what the fit left, through a window whose leakage
/// lies below any converter's noise.
double LargestSpur(const ToneFit& fit, double sampleHz) {
    SpectrumAnalyser analyser;
    std::vector<double> power;
    const SpectrumSettings settings{WindowFunction::BlackmanHarris, true};
    if (!analyser.Compute(fit.residual, settings, power) || power.size() < 3)
        return 0.0;
    const SpectrumShape shape{settings.window, fit.residual.size(),
                              sampleHz / static_cast<double>(fit.residual.size())};
    const std::size_t lobe = FiguresOf(settings.window).mainLobeBins;
    std::size_t largest = 0;
    for (std::size_t k = lobe + 1; k < power.size(); ++k) {
        if (largest == 0 || power[k] > power[largest])
            largest = k;
    }
    return largest == 0 ? 0.0 : PeakAt(power, shape, largest).meanSquare;
}

}  // namespace

DistortionFigures Distortion(const std::vector<double>& volts, const std::vector<double>& power,
                             const SpectrumShape& shape) {
    DistortionFigures figures;
    auto none = [&figures](const char* reason) {
        for (Figure* f : {&figures.thd, &figures.snr, &figures.sinad, &figures.sfdr, &figures.enob})
            *f = Unmade(reason);
        return figures;
    };
    if (volts.size() != shape.samples || power.size() != volts.size() / 2 + 1 || !(shape.binHz > 0))
        return none("no sweep to fit");
    const std::vector<SpectralPeak> peaks = FindPeaks(power, shape, 1, kFundamentalProminenceDb);
    if (peaks.empty())
        return none("no tone stands 20 dB above the noise");
    const SpectralPeak& fundamental = peaks[0];
    const double sampleHz = shape.binHz * static_cast<double>(shape.samples);
    ToneFit fit;
    if (!FitTone(volts, sampleHz, fundamental.hz, kHighestHarmonic, fit) || !(fit.harmonics[1] > 0))
        return none("the tone could not be fitted to the sweep");

    const double signal = fit.harmonics[1];
    double harmonicPower = 0.0;
    double largestHarmonic = 0.0;
    for (std::size_t h = 2; h < fit.harmonics.size(); ++h) {
        harmonicPower += fit.harmonics[h];
        largestHarmonic = std::max(largestHarmonic, fit.harmonics[h]);
    }
    const double spur = std::max(largestHarmonic, LargestSpur(fit, sampleHz));
    figures.sfdr = spur > 0 ? Made(PowerDecibels(signal / spur), "nothing beside the tone")
                            : Unmade("nothing beside the tone");

    // The window found the tone: one within two of its lobes of DC shares
    // bins with DC's and cannot be told from it in the spectrum shown.
    const std::size_t lobe = FiguresOf(shape.window).mainLobeBins;
    if (fundamental.bin <= 2 * lobe) {
        const char* reason = "fundamental too near DC for this window";
        figures.thd = figures.snr = figures.sinad = figures.enob = Unmade(reason);
        return figures;
    }
    const double noise = fit.residualMeanSquare;
    figures.thd = fit.harmonics.size() > 2
                      ? Made(std::sqrt(harmonicPower / signal), "no harmonic below Nyquist")
                      : Unmade("no harmonic below Nyquist");
    figures.snr = noise > 0 ? Made(PowerDecibels(signal / noise), "the fit leaves no noise")
                            : Unmade("the fit leaves no noise");
    figures.sinad = noise + harmonicPower > 0
                        ? Made(PowerDecibels(signal / (noise + harmonicPower)), "the fit leaves no noise")
                        : Unmade("the fit leaves no noise");
    figures.enob = figures.sinad.valid ? Made((figures.sinad.value - 1.76) / 6.02, "")
                                       : Unmade(figures.sinad.reason.c_str());
    return figures;
}
