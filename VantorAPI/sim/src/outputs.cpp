/*
 * Computes the voltages of the analog and pulse generators for a run of sample times. Each
 * output's render derives a sample's time from its index, asks its Phase for the position within
 * the period and maps that position to volts. Nothing is stored between calls except the settings
 * and the phase anchor, which only retune moves.
 */
#include "outputs.h"

#include <algorithm>
#include <cmath>

#include "instrumentLimits.h"

namespace vantor_sim::detail {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

double sineShape(double fraction) {
    return std::sin(kTwoPi * fraction);
}

// In step with the sine: zero rising at the start of the period, peaks at a quarter and three quarters.
double triangleShape(double fraction) {
    if (fraction < 0.25) {
        return 4.0 * fraction;
    }
    if (fraction < 0.75) {
        return 2.0 - 4.0 * fraction;
    }
    return 4.0 * fraction - 4.0;
}

template <class Shape>
void renderShape(const Phase& phase, Shape shape, double offset, double scale, double t0, double dt,
                 std::uint64_t first, int count, double* out) {
    // Time comes from the index rather than a running sum, so rounding does not build up and a run
    // split into several calls gives the same values.
    for (int i = 0; i < count; ++i) {
        out[i] = offset + scale * shape(phase.fractionAt(t0 + static_cast<double>(first + i) * dt));
    }
}

}  // namespace

void Phase::retune(double hertz, double at) {
    // Must come first, as fractionAt still needs the old rate and anchor. Going from 1 Hz to 10 Hz
    // at 2.25 s anchors 0.25 cycles, so 2.30 s gives 0.75.
    anchorCycles_ = fractionAt(at);
    anchorTime_ = at;
    hertz_ = hertz;
}

double Phase::fractionAt(double t) const {
    const double cycles = anchorCycles_ + hertz_ * (t - anchorTime_);
    return cycles - std::floor(cycles);
}

void AnalogOutput::render(double t0, double dt, std::uint64_t first, int count, double* out) const {
    if (!settings.on) {
        std::fill_n(out, count, 0.0);
        return;
    }
    // Unipolar halves the swing and lifts it so that it spans 0 .. A instead of -A .. A.
    const double scale = settings.unipolar ? settings.amplitude / 2.0 : settings.amplitude;
    // Amplitude 3 gives scale 1.5 and offset 1.5, hence 0 to 3 V.
    const double offset = settings.unipolar ? settings.amplitude / 2.0 : 0.0;
    if (settings.wave == TRIANGLE_WAVE) {
        renderShape(phase_, triangleShape, offset, scale, t0, dt, first, count, out);
    } else {
        renderShape(phase_, sineShape, offset, scale, t0, dt, first, count, out);
    }
}

void PulseOutput::render(double t0, double dt, std::uint64_t first, int count, double* out) const {
    if (!settings.on) {
        std::fill_n(out, count, 0.0);
        return;
    }
    const double highFraction = settings.dutyPercent / 100.0;
    for (int i = 0; i < count; ++i) {
        const double fraction = phase_.fractionAt(t0 + static_cast<double>(first + i) * dt);
        // The strict comparison keeps a duty of 0 low throughout.
        out[i] = fraction < highFraction ? kPulseHighVolts : 0.0;
    }
}

}  // namespace vantor_sim::detail
