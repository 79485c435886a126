// The instrument's settings in a setup: the inputs, the time base and
// display, the trigger, the run mode and the outputs, as the main window
// shows them.
#ifndef VANTOR_INSTRUMENT_SETUP_H
#define VANTOR_INSTRUMENT_SETUP_H

#include <array>
#include <optional>

#include "setupFile.h"

struct SetupInput {
    std::optional<bool> on;
    std::optional<int> millivoltsPerDivision;  ///< 50, 100, 200, 500, 1000 or 2000
    std::optional<double> level;               ///< volts: the channel tab's level
};

struct SetupTrigger {
    std::optional<bool> on;
    std::optional<int> source;       ///< input 1 to 4
    std::optional<bool> risingEdge;  ///< false for the falling edge
    std::optional<double> level;     ///< volts
};

struct SetupAnalogOutput {
    std::optional<bool> on;
    std::optional<bool> triangle;  ///< false for sine
    std::optional<bool> unipolar;  ///< false for bipolar
    std::optional<double> frequencyHz;
    std::optional<double> amplitudeVolts;  ///< 0.5 to 4.75 in steps of 0.25
};

struct SetupPulseOutput {
    std::optional<bool> on;
    std::optional<double> frequencyHz;
    std::optional<int> dutyPercent;  ///< 1 to 99
};

struct InstrumentSetup {
    std::array<SetupInput, 4> inputs;
    std::optional<int> microsecondsPerDivision;  ///< one of the time base's 17 steps
    std::optional<bool> xyDisplay;               ///< false for Y-T
    std::optional<int> xInput;                   ///< X-Y picks, 1 to 4
    std::optional<int> yInput;
    SetupTrigger trigger;
    std::optional<int> runMode;  ///< 0 "Continuous", 1 "Single", 2 "Stop"
    std::array<SetupAnalogOutput, 2> analogOutputs;
    std::array<SetupPulseOutput, 2> pulseOutputs;
};

/// The settings' allowed values, as the window offers them.
extern const std::array<int, 6> kSetupSensitivities;  ///< millivolts per division
extern const std::array<int, 17> kSetupTimeBases;     ///< microseconds per division, slowest first

/// The keys "inputs", "timeBase", "display", "trigger", "runMode",
/// "analogOutputs" and "pulseOutputs"; its settings are an InstrumentSetup.
class InstrumentSection : public SetupSection {
public:
    std::vector<std::string> Keys() const override;
    std::any Read(const nlohmann::json& root) const override;
    void Write(const std::any& settings, nlohmann::ordered_json& root) const override;
};

#endif  // VANTOR_INSTRUMENT_SETUP_H
