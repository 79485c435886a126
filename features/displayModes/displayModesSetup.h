// The display modes in a setup: the key "captureModes".
#ifndef VANTOR_DISPLAY_MODES_SETUP_H
#define VANTOR_DISPLAY_MODES_SETUP_H

#include <array>
#include <optional>

#include "setupFile.h"

struct CaptureModesSetup {
    std::optional<bool> normalTriggerMode;     ///< false for Auto
    std::optional<double> persistenceSeconds;  ///< 0 for off; infinity for Infinite
    std::optional<int> averageDepth;           ///< 0 for off
    std::optional<bool> roll;
};

/// The modes' allowed values, as the menus offer them.
extern const std::array<double, 5> kSetupPersistences;
extern const std::array<int, 7> kSetupAverageDepths;

extern const SetupSectionOf<CaptureModesSetup> kCaptureModesSection;

#endif  // VANTOR_DISPLAY_MODES_SETUP_H
