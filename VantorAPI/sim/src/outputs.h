// The instrument's signal outputs: two analog generators and two pulse generators.
#ifndef VANTOR_SIM_OUTPUTS_H
#define VANTOR_SIM_OUTPUTS_H

#include <cstdint>

#include "VantorAPI_defs.h"

namespace vantor_sim::detail {

/// Phase of a periodic output in cycles, kept continuous when its frequency changes.
class Phase {
public:
    explicit Phase(double hertz) : hertz_(hertz) {}

    double hertz() const { return hertz_; }
    /// From `at` on the output runs at `hertz`, picking up where the old frequency left it.
    void retune(double hertz, double at);
    /// Position within the period at time t, in [0, 1).
    double fractionAt(double t) const;

private:
    double hertz_;
    double anchorTime_ = 0.0;
    double anchorCycles_ = 0.0;
};

struct AnalogSettings {
    bool on = false;
    double amplitude = 1.0;
    WaveType wave = SINE_WAVE;
    bool unipolar = true;
};

class AnalogOutput {
public:
    AnalogSettings settings;

    double hertz() const { return phase_.hertz(); }
    void retune(double hertz, double at) { phase_.retune(hertz, at); }
    /// Position within the period at time t, in [0, 1).
    double fractionAt(double t) const { return phase_.fractionAt(t); }
    /// out[i] = volts driven at t0 + (first + i) * dt; 0 V while off.
    void render(double t0, double dt, std::uint64_t first, int count, double* out) const;

private:
    Phase phase_{1.0};
};

struct PulseSettings {
    bool on = false;
    double dutyPercent = 50.0;
};

class PulseOutput {
public:
    PulseSettings settings;

    double hertz() const { return phase_.hertz(); }
    void retune(double hertz, double at) { phase_.retune(hertz, at); }
    /// out[i] = volts driven at t0 + (first + i) * dt: high for the duty fraction of each period.
    void render(double t0, double dt, std::uint64_t first, int count, double* out) const;

private:
    Phase phase_{1.0};
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_OUTPUTS_H
