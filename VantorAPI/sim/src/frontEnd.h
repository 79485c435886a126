// An input's front end: protection clipping, the gain/level window and the 12-bit converter.
#ifndef VANTOR_SIM_FRONT_END_H
#define VANTOR_SIM_FRONT_END_H

#include <algorithm>

#include "instrumentLimits.h"

namespace vantor_sim::detail {

struct InputSettings {
    bool on = false;
    double gain = 1.0;
    double level = 0.0;  ///< input volts at the centre of the converter's window
};

/// Converts input volts to the volts the converter reports: clipped to the ±5 V input range,
/// then to the window level ± 5 V / gain, in 4096 steps across that window (the top code is
/// one step below the window's top, the middle code is the level itself).
class Digitiser {
public:
    explicit Digitiser(const InputSettings& input);

    double convert(double volts) const {
        const double protectedVolts = std::clamp(volts, -kInputLimitVolts, kInputLimitVolts);
        // Rounding to the nearest code; after the clamp the value is >= 0, so truncation is floor.
        const double position =
            std::clamp((protectedVolts - low_) * stepsPerVolt_ + 0.5, 0.0, kAdcCodes - 1.0);
        return low_ + static_cast<double>(static_cast<int>(position)) * step_;
    }

private:
    double low_;
    double step_;
    double stepsPerVolt_;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_FRONT_END_H
