// The peaks of a spectrum, placed between its bins, and the distortion
// figures of its largest one taken as the fundamental.
#ifndef VANTOR_TONE_ANALYSIS_H
#define VANTOR_TONE_ANALYSIS_H

#include <cstddef>
#include <string>
#include <vector>

#include "windowFunctions.h"

/// What the bins of a spectrum (mean square volts, bins 0 … n/2) stand for.
struct SpectrumShape {
    WindowFunction window = WindowFunction::Hann;
    std::size_t samples = 0;  ///< the sweep's length n
    double binHz = 0.0;       ///< the sample rate over n
};

struct SpectralPeak {
    std::size_t bin = 0;      ///< the bin at its top
    double hz = 0.0;          ///< placed between bins on the window's shape
    double meanSquare = 0.0;  ///< the tone's, with the window's loss between bins made good
};

/// The tone whose top is at `bin`, placed from the larger of its neighbours
/// and the exact shape of a tone seen through the window.
SpectralPeak PeakAt(const std::vector<double>& power, const SpectrumShape& shape, std::size_t bin);

/// What a peak must stand above by default: 12 dB over the noise floor and
/// the skirts of the larger peaks. At 10 dB one sweep in ten of a few
/// thousand bins of noise alone still had a marker.
constexpr double kDefaultProminenceDb = 12.0;

/// The mean square of one bin of the noise alone: the median bin outside
/// DC's main lobe over ln 2 (noise bins spread exponentially), which tones
/// and their skirts hardly move.
double NoiseFloor(const std::vector<double>& power, const SpectrumShape& shape);

/// Up to `count` peaks, the largest corrected level first: bins above both
/// neighbours, outside the main lobe of DC, each further than a main lobe
/// from every larger one, and standing `prominenceDb` above the noise floor
/// and the window's leakage of the larger ones there (no skirt is a peak).
std::vector<SpectralPeak> FindPeaks(const std::vector<double>& power, const SpectrumShape& shape,
                                    std::size_t count, double prominenceDb = kDefaultProminenceDb);

/// A figure that cannot be made has `valid` false and says why.
struct Figure {
    double value = 0.0;
    bool valid = false;
    std::string reason;
};

/// The largest peak of the spectrum shown taken as the fundamental, if it
/// stands 20 dB above the spectrum's median bin (no figure of noise alone),
/// and fitted with its harmonics to the sweep itself by least squares, so
/// that no window's leakage counts as noise or distortion.
struct DistortionFigures {
    /// RMS of harmonics 2 to 10 (those below the Nyquist frequency) over the
    /// fundamental's, as a ratio.
    Figure thd;
    Figure snr;    ///< fundamental over what the fit leaves (noise and spurs), dB
    Figure sinad;  ///< fundamental over noise and harmonics, dB
    /// Fundamental over the largest harmonic or spur, dB; a spur is the
    /// largest peak of what the fit leaves.
    Figure sfdr;
    Figure enob;  ///< (SINAD − 1.76 dB) / 6.02 dB, bits
};

/// The figures of `volts`, whose spectrum through `shape` is `power` (or an
/// average of such spectra): the spectrum finds the fundamental, the fit
/// measures it.
DistortionFigures Distortion(const std::vector<double>& volts, const std::vector<double>& power,
                             const SpectrumShape& shape);

#endif  // VANTOR_TONE_ANALYSIS_H
