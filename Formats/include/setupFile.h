// A setup: every setting of the window the user chose to keep, as a small,
// versioned JSON document. Every setting is optional, so that a setup of an
// older version (which lacks some) leaves those settings as they are.
#ifndef VANTOR_SETUP_FILE_H
#define VANTOR_SETUP_FILE_H

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
};

/// One decoder of the decoders window; a decoder is held whole.
struct SetupDecoder {
    std::string id;
    int stackedOn = -1;                          ///< index of an earlier decoder, or -1 on the inputs
    std::map<std::string, int> channels;         ///< channel id to input 0-3; one left out is not connected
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
    SetupSpectrum spectrum;
    SetupDecoders decoders;
};

/// The settings' allowed values, as the window offers them.
extern const std::array<int, 6> kSetupSensitivities;  ///< millivolts per division
extern const std::array<int, 17> kSetupTimeBases;     ///< microseconds per division, slowest first
extern const std::array<double, 5> kSetupPersistences;
extern const std::array<int, 7> kSetupAverageDepths;

/// The names the file gives these choices.
extern const char* const kSetupLevelUnits[3];
extern const char* const kSetupAveragingModes[4];
extern const char* const kSetupThresholdPresets[5];

/// Parses and checks the whole of `text`. On success fills `setup` and returns
/// an empty string; otherwise returns why, naming the line or the key
/// ("line 4, column 9: …", "key \"inputs[2].level\": …"), and leaves
/// `setup` alone. A file that holds decoders starts the decoder library to
/// check them against those installed.
std::string ReadSetup(const std::string& text, SetupSettings* setup);

/// The setup as JSON text, two-space indented, ending in a newline; the
/// settings that are not set are left out.
std::string WriteSetup(const SetupSettings& setup);

#endif  // VANTOR_SETUP_FILE_H
