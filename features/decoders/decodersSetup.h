// The decoders window in a setup: the key "windows.decoders".
#ifndef VANTOR_DECODERS_SETUP_H
#define VANTOR_DECODERS_SETUP_H

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setupFile.h"

/// One decoder of the decoders window; a decoder is held whole.
struct SetupDecoder {
    std::string id;
    int stackedOn = -1;  ///< index of an earlier decoder, or -1 on the inputs
    /// Channel id to input 0-3 (in the file 1-4), or math trace 4-7 (in the
    /// file "M1"-"M4"); one left out is not connected.
    std::map<std::string, int> channels;
    std::map<std::string, std::string> options;  ///< option id to value; one left out keeps its default
    std::vector<std::string> hiddenRows;         ///< annotation row ids
    bool on = true;
};

struct SetupThresholds {
    std::optional<int> preset;       ///< 0 middle, 1.8 V, 3.3 V, 5 V, 4 custom
    std::optional<double> lowVolts;  ///< with the custom preset only
    std::optional<double> highVolts;
};

struct SetupDecoders {
    std::optional<bool> open;
    std::optional<std::vector<SetupDecoder>> decoders;
    std::array<SetupThresholds, 4> thresholds;
    /// The math traces' ("mathThresholds"), in each trace's own unit; left
    /// out of the file while all four are at the middle preset.
    std::array<SetupThresholds, 4> mathThresholds;
};

/// The names the file gives the threshold presets.
extern const char* const kSetupThresholdPresets[5];

/// A file that holds decoders starts the decoder library to check them
/// against those installed.
extern const SetupSectionOf<SetupDecoders> kDecodersSection;

#endif  // VANTOR_DECODERS_SETUP_H
