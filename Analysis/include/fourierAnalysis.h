// The single-sided spectrum of a sweep, computed with FFTW, and its average
// over sweeps.
#ifndef VANTOR_FOURIER_ANALYSIS_H
#define VANTOR_FOURIER_ANALYSIS_H

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include "windowFunctions.h"

struct fftw_plan_s;

/// What the top and the range of the level scale may be set to, in each
/// unit the levels are shown in: dBV, Vrms and dBr, in that order.
struct LevelScaleLimits {
    double lowestTop, highestTop;
    double smallestRange, largestRange;
};
extern const std::array<LevelScaleLimits, 3> kLevelScaleLimits;

struct SpectrumSettings {
    WindowFunction window = WindowFunction::Hann;
    bool removeDc = true;  ///< the sweep's window-weighted mean taken off
};

/// Spectra of sweeps: the mean square volts in each bin 0 … n/2 of fs/n,
/// single-sided and corrected for the window's coherent gain, so that a sine
/// centred on a bin reads its RMS squared there whatever the window. The
/// transform's plan for each length is made once per process and kept; each
/// analyser has buffers of its own, so analysers may run on several threads.
class SpectrumAnalyser {
public:
    SpectrumAnalyser() = default;
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    /// False, with `power` empty, for fewer than two samples or a sample
    /// that is no number.
    bool Compute(const std::vector<double>& volts, const SpectrumSettings& settings,
                 std::vector<double>& power);

private:
    /// Buffers and window for sweeps of `n` samples through `window`.
    void Prepare(std::size_t n, WindowFunction window);
    void FreeBuffers();

    std::size_t length = 0;
    WindowFunction windowShape = WindowFunction::Rectangular;
    bool windowMade = false;
    std::vector<double> coefficients;
    double coefficientSum = 0.0;
    double* samples = nullptr;             ///< FFTW-aligned, `length` of them
    std::complex<double>* bins = nullptr;  ///< FFTW-aligned, length / 2 + 1 of them
    fftw_plan_s* plan = nullptr;           ///< the process's plan for `length`, not owned
};

enum class Averaging { Off, Linear, Exponential, PeakHold };

/// Spectra averaged over sweeps. Mean squares are averaged (power, not
/// volts), so that noise averages to its own level and its spread shrinks.
/// - Off: the last spectrum.
/// - Linear over N: each sweep weighs the same. The mean of the sweeps so far
///   is shown until N have come; from then on the last N-sweep mean while the
///   next N gather, so that the picture keeps moving at a bounded memory.
/// - Exponential: each new sweep weighs 1/N (1/k for the k-th of the first
///   N, so that the start is not the first sweep's alone).
/// - Peak hold: the largest value of each bin.
class SpectrumAverage {
public:
    /// Starts afresh with this mode over `sweeps` (N, at least 1).
    void SetMode(Averaging mode, int sweeps);
    void Reset();
    /// Takes one sweep's spectrum; one of another length starts afresh.
    void Add(const std::vector<double>& power);
    /// What to show: empty before the first sweep since the reset.
    const std::vector<double>& Result() const { return shown; }
    /// Sweeps in the result: those in the mean shown (Linear), up to N
    /// (Exponential), since the reset (Peak hold), 1 (Off).
    int Count() const { return shownCount; }
    Averaging Mode() const { return mode; }
    int Sweeps() const { return sweeps; }

private:
    Averaging mode = Averaging::Off;
    int sweeps = 1;
    std::vector<double> shown;
    std::vector<double> gathering;  ///< Linear: the sum of the block under way
    int gathered = 0;               ///< sweeps in `gathering`
    bool blockDone = false;         ///< Linear: `shown` is a whole block's mean
    int added = 0;                  ///< sweeps since the reset
    int shownCount = 0;
};

/// 10 log10(`ratio`) of two powers; minus infinity for 0.
double PowerDecibels(double ratio);

#endif  // VANTOR_FOURIER_ANALYSIS_H
