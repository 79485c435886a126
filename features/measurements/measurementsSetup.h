// The measurements window in a setup: the key "windows.measurements".
#ifndef VANTOR_MEASUREMENTS_SETUP_H
#define VANTOR_MEASUREMENTS_SETUP_H

#include <array>
#include <optional>

#include "setupFile.h"

struct SetupMeasurements {
    std::optional<bool> open;
    std::optional<bool> cursors;
    std::optional<int> cursorInput;  ///< 1 to 4
    std::optional<std::array<double, 2>> cursorSeconds;
    std::optional<std::array<double, 2>> cursorVolts;
    std::optional<int> gate;  ///< a MeasureGate; files from before gates have none
};

extern const SetupSectionOf<SetupMeasurements> kMeasurementsSection;

#endif  // VANTOR_MEASUREMENTS_SETUP_H
