// The spectrum window in a setup: the key "windows.spectrum".
#ifndef VANTOR_SPECTRUM_SETUP_H
#define VANTOR_SPECTRUM_SETUP_H

#include <optional>

#include "setupFile.h"

struct SetupSpectrum {
    std::optional<bool> open;
    std::optional<int> window;  ///< a WindowFunction
    std::optional<int> unit;    ///< 0 dBV, 1 Vrms, 2 dBr
    std::optional<bool> logarithmicAxis;
    std::optional<bool> removeDc;
    std::optional<double> top;  ///< in the unit, which a setup holding them holds too
    std::optional<double> range;
    std::optional<int> averaging;        ///< 0 "Off", 1 "Linear", 2 "Exponential", 3 "Peak hold"
    std::optional<int> averagingSweeps;  ///< 2 to 256
    std::optional<int> gate;             ///< a MeasureGate; files from before gates have none
};

/// The names the file gives these choices.
extern const char* const kSetupLevelUnits[3];
extern const char* const kSetupAveragingModes[4];

extern const SetupSectionOf<SetupSpectrum> kSpectrumSection;

#endif  // VANTOR_SPECTRUM_SETUP_H
