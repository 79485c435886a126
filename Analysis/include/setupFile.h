// A setup: every setting of the window the user chose to keep, as a small,
// versioned JSON document. Every setting is optional, so that a setup of an
// older version (which lacks some) leaves those settings as they are.
#ifndef VANTOR_SETUP_FILE_H
#define VANTOR_SETUP_FILE_H

#include <array>
#include <optional>
#include <string>

/// The version this program writes, and the newest it reads.
constexpr int kSetupVersion = 1;
/// The value of the "format" key that marks a setup.
extern const char* const kSetupFormat;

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

struct SetupMeasurements {
    std::optional<bool> open;
    std::optional<bool> cursors;
    std::optional<int> cursorInput;  ///< 1 to 4
    std::optional<std::array<double, 2>> cursorSeconds;
    std::optional<std::array<double, 2>> cursorVolts;
};

struct SetupSettings {
    std::array<SetupInput, 4> inputs;
    std::optional<int> microsecondsPerDivision;  ///< one of the time base's 17 steps
    std::optional<bool> xyDisplay;               ///< false for Y-T
    std::optional<int> xInput;                   ///< X-Y picks, 1 to 4
    std::optional<int> yInput;
    SetupTrigger trigger;
    std::optional<int> runMode;  ///< 0 "Continuous", 1 "Single", 2 "Stop"
    std::array<SetupAnalogOutput, 2> analogOutputs;
    std::array<SetupPulseOutput, 2> pulseOutputs;
    std::optional<bool> normalTriggerMode;     ///< false for Auto
    std::optional<double> persistenceSeconds;  ///< 0 for off; infinity for Infinite
    std::optional<int> averageDepth;           ///< 0 for off
    std::optional<bool> roll;
    SetupMeasurements measurements;
};

/// The settings' allowed values, as the window offers them.
extern const std::array<int, 6> kSetupSensitivities;  ///< millivolts per division
extern const std::array<int, 17> kSetupTimeBases;     ///< microseconds per division, slowest first
extern const std::array<double, 5> kSetupPersistences;
extern const std::array<int, 7> kSetupAverageDepths;

/// Parses and checks the whole of `text`. On success fills `setup` and returns
/// an empty string; otherwise returns why, naming the line or the key
/// ("line 4, column 9: …", "key \"inputs[2].level\": …"), and leaves
/// `setup` alone.
std::string ReadSetup(const std::string& text, SetupSettings* setup);

/// The setup as JSON text, two-space indented, ending in a newline; the
/// settings that are not set are left out.
std::string WriteSetup(const SetupSettings& setup);

#endif  // VANTOR_SETUP_FILE_H
