// The peaks of a spectrum, placed between its bins, and the distortion
// figures of its largest one taken as the fundamental.
#ifndef VANTOR_TONE_ANALYSIS_H
#define VANTOR_TONE_ANALYSIS_H

#include <cstddef>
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

/// Up to `count` peaks, largest first: bins above both neighbours, outside
/// the main lobe of DC, each further than a main lobe from every larger one.
std::vector<SpectralPeak> FindPeaks(const std::vector<double>& power, const SpectrumShape& shape,
                                    std::size_t count);

/// A figure that cannot be made has `valid` false.
struct Figure {
    double value = 0.0;
    bool valid = false;
};

/// The largest peak taken as the fundamental, if it stands 20 dB above the
/// spectrum's median bin (no figure of noise alone). Powers are summed over
/// main lobes and divided by the window's noise bandwidth; the noise in the
/// bins of DC, the fundamental and its harmonics is taken to be as dense as
/// in the rest of the band.
struct DistortionFigures {
    /// RMS of harmonics 2 to 10 (those below the Nyquist frequency) over the
    /// fundamental's, as a ratio.
    Figure thd;
    Figure snr;    ///< fundamental over the noise of the whole band but DC, dB
    Figure sinad;  ///< fundamental over noise and harmonics, dB
    Figure sfdr;   ///< fundamental over the next largest peak, dB
    Figure enob;   ///< (SINAD − 1.76 dB) / 6.02 dB, bits
};

DistortionFigures Distortion(const std::vector<double>& power, const SpectrumShape& shape);

#endif  // VANTOR_TONE_ANALYSIS_H
