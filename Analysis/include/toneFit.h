// A tone and its harmonics fitted to a sweep by least squares: what the
// distortion figures are made of, whatever window the spectrum is shown
// through.
#ifndef VANTOR_TONE_FIT_H
#define VANTOR_TONE_FIT_H

#include <cstddef>
#include <vector>

struct ToneFit {
    double hz = 0.0;  ///< the fundamental's frequency, refined by the fit
    double dc = 0.0;
    /// Mean squares of the fundamental (index 1) and of its harmonics more
    /// than a bin below the Nyquist frequency, up to the highest asked for;
    /// index 0 unused.
    std::vector<double> harmonics;
    std::vector<double> residual;     ///< the samples less the fit
    double residualMeanSquare = 0.0;  ///< what the fit leaves: noise and spurs
};

/// Fits DC, a sine near `startHz` and its harmonics 2 … `highestHarmonic`
/// (those more than a bin below half of `sampleHz`) to `volts`: the frequency by Gauss-Newton
/// steps on the fundamental (a four-parameter sine fit), then every
/// amplitude by linear least squares at that frequency. False when the
/// sweep is too short or the frequency will not settle inside the band.
bool FitTone(const std::vector<double>& volts, double sampleHz, double startHz, std::size_t highestHarmonic,
             ToneFit& fit);

#endif  // VANTOR_TONE_FIT_H
