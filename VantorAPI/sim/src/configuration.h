// Everything the host can set on the instrument, and the calls that set and read it.
#ifndef VANTOR_SIM_CONFIGURATION_H
#define VANTOR_SIM_CONFIGURATION_H

#include "VantorAPI_defs.h"
#include "signalPath.h"
#include "triggerSearch.h"

namespace vantor_sim::detail {

/// Default-constructed, it is the power-on state: inputs off at gain 1 and level 0, trigger
/// off on input 1 rising at 0 V with no delay, outputs off at 1 Hz (1 V unipolar sine, 50 %).
struct Configuration {
    SignalPath path;
    TriggerSettings trigger;
    double intervalUs = kDefaultIntervalUs;
};

int inputsOn(const Configuration& config);

// Each setter stores its value, clamped into the instrument's range when it lies outside,
// and then reports VALUE_ERROR_TOO_SMALL / TOO_LARGE. A channel number outside 1..4 (inputs)
// or 1..2 (outputs), a value that is no enumerator (enumerations come as int: a C caller
// may pass any) or a NaN gives VALUE_ERROR_OUT_OF_RANGE and
// changes nothing. `now` is the instrument's time, for phase-continuous frequency changes.
ErrorType setInputOn(Configuration& config, int channel, bool on);
ErrorType setInputGain(Configuration& config, int channel, double gain);
ErrorType setInputLevel(Configuration& config, int channel, double volts);
ErrorType setTriggerOn(Configuration& config, bool on);
ErrorType setTriggerSource(Configuration& config, int channel);
ErrorType setTriggerEdge(Configuration& config, int edge);
ErrorType setTriggerLevel(Configuration& config, double volts);
ErrorType setTriggerDelay(Configuration& config, double microseconds);
ErrorType setInterval(Configuration& config, double microseconds);
ErrorType setAnalogOn(Configuration& config, int channel, bool on);
ErrorType setAnalogFrequency(Configuration& config, int channel, double hertz, double now);
ErrorType setAnalogAmplitude(Configuration& config, int channel, double volts);
ErrorType setAnalogWave(Configuration& config, int channel, int wave);
ErrorType setAnalogUnipolar(Configuration& config, int channel, bool unipolar);
ErrorType setPulseOn(Configuration& config, int channel, bool on);
ErrorType setPulseFrequencies(Configuration& config, double hertz1, double hertz2, double now);
ErrorType setPulseDuties(Configuration& config, double percent1, double percent2);

ErrorType getInputOn(const Configuration& config, int channel, bool& on);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_CONFIGURATION_H
