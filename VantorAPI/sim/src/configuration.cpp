/*
 * Changes single settings of a Configuration and returns a status for each request. A number
 * beyond its range is stored as the nearest limit and still reported as an error, while NaN leaves
 * the stored value as it was. Channels count from 1 and the arrays from 0, so the channel is
 * checked before it becomes an index. Nothing here takes a lock, so callers have to keep
 * concurrent changes apart.
 */
#include "configuration.h"

#include <cmath>

namespace vantor_sim::detail {
namespace {

bool isInput(int channel) {
    return channel >= 1 && channel <= kInputCount;
}
bool isOutput(int channel) {
    return channel >= 1 && channel <= kOutputCount;
}

// An error does not mean that nothing changed: with a range of 1 to 10, a value of 20 stores 10
// and returns VALUE_ERROR_TOO_LARGE.
ErrorType clampInto(double value, Range range, double& field) {
    // NaN has to be caught first: both comparisons below are false for it, and it would be stored
    // as if it were in range.
    if (std::isnan(value)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    if (value < range.min) {
        field = range.min;
        return VALUE_ERROR_TOO_SMALL;
    }
    if (value > range.max) {
        field = range.max;
        return VALUE_ERROR_TOO_LARGE;
    }
    field = value;
    return SUCCESS;
}

// Frequencies live in the output's phase, which must hear about every change at the time it happens.
template <class Output>
ErrorType retuneInto(Output& output, double hertz, Range range, double now) {
    // Starts from the present frequency because clampInto() writes nothing for NaN; the output is
    // then retuned to the frequency it already has.
    double clamped = output.hertz();
    const ErrorType status = clampInto(hertz, range, clamped);
    output.retune(clamped, now);
    return status;
}

// When both fail, the error of `a` wins and that of `b` is lost.
ErrorType firstFailure(ErrorType a, ErrorType b) {
    return a != SUCCESS ? a : b;
}

}  // namespace

int inputsOn(const Configuration& config) {
    int count = 0;
    for (const InputSettings& input : config.path.inputs) {
        count += input.on ? 1 : 0;
    }
    return count;
}

ErrorType setInputOn(Configuration& config, int channel, bool on) {
    if (!isInput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    config.path.inputs[channel - 1].on = on;
    return SUCCESS;
}

ErrorType setInputGain(Configuration& config, int channel, double gain) {
    if (!isInput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    return clampInto(gain, kGainRange, config.path.inputs[channel - 1].gain);
}

ErrorType setInputLevel(Configuration& config, int channel, double volts) {
    if (!isInput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    return clampInto(volts, kLevelRange, config.path.inputs[channel - 1].level);
}

ErrorType setTriggerOn(Configuration& config, bool on) {
    config.trigger.on = on;
    return SUCCESS;
}

// Unlike the other setters that take a channel, this one moves a bad number to the nearest input
// instead of refusing it: 0 selects input 1, and a number past the last selects input kInputCount.
ErrorType setTriggerSource(Configuration& config, int channel) {
    if (channel < 1) {
        config.trigger.source = 1;
        return VALUE_ERROR_TOO_SMALL;
    }
    if (channel > kInputCount) {
        config.trigger.source = kInputCount;
        return VALUE_ERROR_TOO_LARGE;
    }
    config.trigger.source = channel;
    return SUCCESS;
}

ErrorType setTriggerEdge(Configuration& config, int edge) {
    // Tested as an int before the cast, so that the field receives only one of the two named
    // edges.
    if (edge != RISING_EDGE && edge != FALLING_EDGE) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    config.trigger.edge = static_cast<TriggerEdge>(edge);
    return SUCCESS;
}

ErrorType setTriggerLevel(Configuration& config, double volts) {
    return clampInto(volts, kTriggerLevelRange, config.trigger.level);
}

ErrorType setTriggerDelay(Configuration& config, double microseconds) {
    return clampInto(microseconds, kTriggerDelayRangeUs, config.trigger.delayUs);
}

ErrorType setInterval(Configuration& config, double microseconds) {
    return clampInto(microseconds, kIntervalRangeUs, config.intervalUs);
}

ErrorType setAnalogOn(Configuration& config, int channel, bool on) {
    if (!isOutput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    // Only the switch changes: frequency, amplitude and wave are kept while the output is off.
    config.path.analog[channel - 1].settings.on = on;
    return SUCCESS;
}

// Takes the time of the change, as setPulseFrequencies() does, because retuning affects the phase;
// the other setters need no time.
ErrorType setAnalogFrequency(Configuration& config, int channel, double hertz, double now) {
    if (!isOutput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    return retuneInto(config.path.analog[channel - 1], hertz, kAnalogFrequencyRange, now);
}

ErrorType setAnalogAmplitude(Configuration& config, int channel, double volts) {
    if (!isOutput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    return clampInto(volts, kAmplitudeRange, config.path.analog[channel - 1].settings.amplitude);
}

ErrorType setAnalogWave(Configuration& config, int channel, int wave) {
    // A bad channel and an unknown wave give the same status, and neither changes the output.
    if (!isOutput(channel) || (wave != SINE_WAVE && wave != TRIANGLE_WAVE)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    config.path.analog[channel - 1].settings.wave = static_cast<WaveType>(wave);
    return SUCCESS;
}

ErrorType setAnalogUnipolar(Configuration& config, int channel, bool unipolar) {
    if (!isOutput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    config.path.analog[channel - 1].settings.unipolar = unipolar;
    return SUCCESS;
}

ErrorType setPulseOn(Configuration& config, int channel, bool on) {
    if (!isOutput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    config.path.pulse[channel - 1].settings.on = on;
    return SUCCESS;
}

ErrorType setPulseFrequencies(Configuration& config, double hertz1, double hertz2, double now) {
    // Both values are checked before either output is touched, so that a NaN in one cannot leave
    // the pair half changed.
    if (std::isnan(hertz1) || std::isnan(hertz2)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    // Both outputs are retuned before the results are compared, so a clamped first frequency does
    // not hold back the second. If the first is too large and the second too small, the caller
    // gets VALUE_ERROR_TOO_LARGE.
    const ErrorType first = retuneInto(config.path.pulse[0], hertz1, kPulseFrequencyRange, now);
    const ErrorType second = retuneInto(config.path.pulse[1], hertz2, kPulseFrequencyRange, now);
    return firstFailure(first, second);
}

ErrorType setPulseDuties(Configuration& config, double percent1, double percent2) {
    // NaN in either duty refuses the pair, whereas a duty beyond its range is clamped and the
    // other is still stored.
    if (std::isnan(percent1) || std::isnan(percent2)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    const ErrorType first = clampInto(percent1, kDutyRange, config.path.pulse[0].settings.dutyPercent);
    const ErrorType second = clampInto(percent2, kDutyRange, config.path.pulse[1].settings.dutyPercent);
    return firstFailure(first, second);
}

// A bad channel leaves `on` as the caller set it, so the status has to be looked at before the
// value is used.
ErrorType getInputOn(const Configuration& config, int channel, bool& on) {
    if (!isInput(channel)) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    on = config.path.inputs[channel - 1].on;
    return SUCCESS;
}

}  // namespace vantor_sim::detail
