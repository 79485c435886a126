#include "signalPath.h"

namespace vantor_sim::detail {

void SignalPath::capture(int input, double t0, double dt, std::uint64_t first, int count,
                         const GaussianStream& noise, double* out) const {
    if (patterns[input]) {
        patterns[input]->render(t0, dt, first, count, out);
    } else if (input < kOutputCount) {
        analog[input].render(t0, dt, first, count, out);
    } else {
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
