// How the simulated instrument is set up when the library loads or a test resets it.
#ifndef VANTOR_SIM_SIM_OPTIONS_H
#define VANTOR_SIM_SIM_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrumentLimits.h"

namespace vantor_sim::detail {

struct SimOptions {
    bool absent = false;
    bool asleep = false;
    double firmware = kApiVersion;
    int loaderAfter = 2;
    double replugAfterS = 3.0;
    double speed = 1.0;
    bool unpaced = false;
    std::uint64_t seed = 1;
    double noiseRms = 0.002;
    /// `pattern` commands (the words after `pattern`), applied in order at power-on.
    std::vector<std::string> patterns;
    /// `dut` commands (the words after `dut`), applied in order at power-on.
    std::vector<std::string> circuits;
};

/// Parses the VANTOR_SIM syntax: comma-separated items, each a flag (absent, asleep, unpaced)
/// or name=value (fw, loader-after, replug-after, speed, seed, noise, dut). Empty items are
/// allowed; dut may come more than once.
/// An item pattern=... takes the rest of the text, commas included: `pattern` commands separated
/// by semicolons.
/// On error returns nothing and says why.
std::optional<SimOptions> parseSimOptions(std::string_view text, std::string& why);

/// Seconds until the instrument is plugged in again (replug-after, replug): 0 to 3600.
std::optional<double> parseReplugDelay(std::string_view text);

/// A firmware version as the instrument reports it: "X", "X.Y" or "X.YY"(Y), above zero.
std::optional<double> parseFirmwareVersion(std::string_view text);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_SIM_OPTIONS_H
