/*
 * Produces the values an input converts, working in place on the caller's buffer: a source writes
 * volts, noise is added, and the digitiser converts the sum. A pattern wins over a circuit, and a
 * circuit over the input's own loopback output. When outputs change, the circuits fed by them are
 * told what drove them before.
 */
#include "signalPath.h"

namespace vantor_sim::detail {
namespace {

bool sameStimulus(const AnalogOutput& a, const AnalogOutput& b) {
    return a.hertz() == b.hertz() && a.settings.on == b.settings.on &&
           a.settings.amplitude == b.settings.amplitude && a.settings.wave == b.settings.wave &&
           a.settings.unipolar == b.settings.unipolar;
}

}  // namespace

void SignalPath::analogChanged(const std::array<AnalogOutput, kOutputCount>& before, double at) {
    for (std::optional<CircuitWiring>& circuit : circuits) {
        // Unchanged outputs are skipped, so a circuit hears just of changes to its own stimulus.
        if (circuit && !sameStimulus(before[circuit->output()], analog[circuit->output()])) {
            circuit->stimulusChanged(before[circuit->output()], at);
        }
    }
}

void SignalPath::capture(int input, double t0, double dt, std::uint64_t first, int count,
                         const GaussianStream& noise, double* out) const {
    if (patterns[input]) {
        patterns[input]->render(t0, dt, first, count, out);
    } else if (circuits[input]) {
        circuits[input]->render(analog[circuits[input]->output()], t0, dt, first, count, out);
    } else if (input < kOutputCount) {
        analog[input].render(t0, dt, first, count, out);
    } else {
        // Inputs past the analog ones map to pulse outputs from 0, so 0-based input 2 sees P1.
        pulse[input - kOutputCount].render(t0, dt, first, count, out);
    }
    if (noiseRms > 0.0) {
        noise.addTo(out, first, count, noiseRms);
    }
    const Digitiser digitiser(inputs[input]);
    for (int i = 0; i < count; ++i) {
        out[i] = digitiser.convert(out[i]);
    }
}

}  // namespace vantor_sim::detail
