// The bench loopback the instrument is wired into: input 1 sees analog output A1, input 2
// sees A2, input 3 sees pulse output P1, input 4 sees P2, each plus Gaussian noise, through
// the input's front end. An input may instead see a pattern generator, or an analog output
// through a circuit under test.
#ifndef VANTOR_SIM_SIGNAL_PATH_H
#define VANTOR_SIM_SIGNAL_PATH_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "circuitUnderTest.h"
#include "frontEnd.h"
#include "gaussianStream.h"
#include "instrumentLimits.h"
#include "outputs.h"
#include "patternSource.h"

namespace vantor_sim::detail {

class SignalPath {
public:
    std::array<AnalogOutput, kOutputCount> analog;
    std::array<PulseOutput, kOutputCount> pulse;
    std::array<InputSettings, kInputCount> inputs;
    double noiseRms = 0.0;
    /// An input wired to a pattern generator sees it in place of its output.
    std::array<std::shared_ptr<const PatternLine>, kInputCount> patterns;
    /// An input wired through a circuit sees the circuit's output in place of its own output.
    std::array<std::optional<CircuitWiring>, kInputCount> circuits;

    /// Tells the circuits that the analog outputs, `before` until `at`, may have changed.
    void analogChanged(const std::array<AnalogOutput, kOutputCount>& before, double at);

    /// out[i] = what input `input` (0-based) converts at t0 + (first + i) * dt, its noise being
    /// deviates first .. first + count - 1 of `noise`.
    void capture(int input, double t0, double dt, std::uint64_t first, int count, const GaussianStream& noise,
                 double* out) const;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_SIGNAL_PATH_H
