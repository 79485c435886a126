#include "fourierAnalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

const std::array<LevelScaleLimits, 3> kLevelScaleLimits = {{
    {-200.0, 100.0, 5.0, 300.0},
    {0.001, 20.0, 0.001, 20.0},
    {-200.0, 100.0, 5.0, 300.0},
}};

namespace {

/// The plan for real transforms of `n` samples, made the first time that
/// length comes and kept for the life of the process. FFTW's planner is not
/// thread-safe (running a plan is), so planning happens under one lock.
fftw_plan PlanFor(std::size_t n) {
    static std::mutex planner;
    std::lock_guard<std::mutex> lock(planner);
    // Never destroyed, so that an analyser going away late in the process's
    // exit still finds its plan.
    static auto* plans = new std::map<std::size_t, fftw_plan>;
    const auto found = plans->find(n);
    if (found != plans->end())
        return found->second;
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    // Estimated rather than measured: measuring stalls the GUI thread for
    // up to seconds the first time a sweep length comes, for a plan only
    // tens of percent faster.
    const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
    plans->emplace(n, plan);
    return plan;
}

}  // namespace

SpectrumAnalyser::~SpectrumAnalyser() {
    FreeBuffers();
}

void SpectrumAnalyser::FreeBuffers() {
    fftw_free(samples);
    fftw_free(bins);
    samples = nullptr;
    bins = nullptr;
}

void SpectrumAnalyser::Prepare(std::size_t n, WindowFunction window) {
    if (n != length) {
        FreeBuffers();
        // Aligned as the plan's own buffers were, as running a plan on
        // other arrays requires.
        samples = fftw_alloc_real(n);
        bins = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(n / 2 + 1));
        plan = PlanFor(n);
        length = n;
        windowMade = false;
    }
    if (!windowMade || window != windowShape) {
        coefficients = WindowCoefficients(window, n);
        coefficientSum = 0.0;
        for (double w : coefficients)
            coefficientSum += w;
        windowShape = window;
        windowMade = true;
    }
}

bool SpectrumAnalyser::Compute(const std::vector<double>& volts, const SpectrumSettings& settings,
                               std::vector<double>& power) {
    power.clear();
    const std::size_t n = volts.size();
    if (n < 2)
        return false;
    for (double v : volts) {
        if (!std::isfinite(v))
            return false;
    }
    Prepare(n, settings.window);
    // The mean as the window weighs the samples: the plain mean of a sine
    // over a fraction of a period, windowed, leaves a line at DC.
    double weighted = 0.0;
    if (settings.removeDc) {
        for (std::size_t i = 0; i < n; ++i)
            weighted += volts[i] * coefficients[i];
    }
    const double mean = weighted / coefficientSum;
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = (volts[i] - mean) * coefficients[i];
    fftw_execute_dft_r2c(plan, samples, reinterpret_cast<fftw_complex*>(bins));

    // A sine of amplitude A on bin k gives |X[k]| = A Σw / 2, and its mean
    // square is A² / 2: every bin but DC and Nyquist, which have no mirror
    // image, counts twice.
    const std::size_t half = n / 2;
    const double scale = 1.0 / (coefficientSum * coefficientSum);
    power.resize(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        const bool unpaired = k == 0 || (n % 2 == 0 && k == half);
        power[k] = std::norm(bins[k]) * scale * (unpaired ? 1.0 : 2.0);
    }
    return true;
}

void SpectrumAverage::SetMode(Averaging newMode, int newSweeps) {
    mode = newMode;
    sweeps = std::max(1, newSweeps);
    Reset();
}

void SpectrumAverage::Reset() {
    shown.clear();
    gathering.clear();
    gathered = 0;
    blockDone = false;
    added = 0;
    shownCount = 0;
}

void SpectrumAverage::Add(const std::vector<double>& power) {
    if (power.empty())
        return;
    if (!shown.empty() && shown.size() != power.size())
        Reset();
    ++added;
    const std::size_t bins = power.size();
    switch (mode) {
        case Averaging::Off:
            shown = power;
            shownCount = 1;
            break;
        case Averaging::PeakHold:
            if (shown.empty())
                shown = power;
            for (std::size_t k = 0; k < bins; ++k)
                shown[k] = std::max(shown[k], power[k]);
            shownCount = added;
            break;
        case Averaging::Exponential: {
            shownCount = std::min(added, sweeps);
            const double weight = 1.0 / shownCount;
            if (shown.empty())
                shown = power;
            for (std::size_t k = 0; k < bins; ++k)
                shown[k] += (power[k] - shown[k]) * weight;
            break;
        }
        case Averaging::Linear:
            gathering.resize(bins, 0.0);
            for (std::size_t k = 0; k < bins; ++k)
                gathering[k] += power[k];
            ++gathered;
            if (!blockDone || gathered == sweeps) {
                shown.resize(bins);
                for (std::size_t k = 0; k < bins; ++k)
                    shown[k] = gathering[k] / gathered;
                shownCount = gathered;
            }
            if (gathered == sweeps) {
                blockDone = true;
                std::fill(gathering.begin(), gathering.end(), 0.0);
                gathered = 0;
            }
            break;
    }
}

double PowerDecibels(double ratio) {
    return 10.0 * std::log10(ratio);
}
