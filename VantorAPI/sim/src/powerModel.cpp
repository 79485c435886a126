/*
 * Sums a watt figure from a base load plus a share for each input, analog output and pulse output
 * that is switched on, then adds scaled jitter. A state other than POWER_ON gives a flat standby
 * figure, with neither jitter nor settings counted.
 */
#include "powerModel.h"

namespace vantor_sim::detail {
namespace {

constexpr double kStandbyWatts = 0.03;  // asleep, or cut off by the protection
constexpr double kBaseWatts = 0.40;
constexpr double kPerInputWatts = 0.08;
constexpr double kPerAnalogWatts = 0.10;
constexpr double kAnalogWattsPerVoltSquared = 0.025;  // the output stage's load grows with the swing
constexpr double kPerPulseWatts = 0.05;
constexpr double kPulseWattsAtFullDuty = 0.03;
constexpr double kJitterWatts = 0.004;

}  // namespace

double powerDraw(const Configuration& config, PowerState state, double deviate) {
    if (state != POWER_ON) {
        return kStandbyWatts;
    }
    double watts = kBaseWatts;
    for (const InputSettings& input : config.path.inputs) {
        watts += input.on ? kPerInputWatts : 0.0;
    }
    for (const AnalogOutput& output : config.path.analog) {
        const double amplitude = output.settings.amplitude;
        // An output at amplitude 2 adds 0.10 + 0.025 * 4 = 0.20 W.
        watts +=
            output.settings.on ? kPerAnalogWatts + kAnalogWattsPerVoltSquared * amplitude * amplitude : 0.0;
    }
    for (const PulseOutput& output : config.path.pulse) {
        // A 50 percent duty adds 0.05 + 0.015 = 0.065 W.
        watts += output.settings.on
                     ? kPerPulseWatts + kPulseWattsAtFullDuty * output.settings.dutyPercent / 100.0
                     : 0.0;
    }
    return watts + kJitterWatts * deviate;
}

}  // namespace vantor_sim::detail
