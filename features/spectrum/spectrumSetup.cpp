/*
 * Turns the "windows.spectrum" part of a setup file into a SetupSpectrum and back.
 * kSpectrumSection ties the key to ReadSpectrum and WriteSpectrum, which share the name tables, so
 * a name written is one that can be read. Choices are stored by name in the file and by index in
 * the struct.
 */
#include "spectrumSetup.h"

#include "common/gateNames.h"
#include "fourierAnalysis.h"
#include "windowFunctions.h"

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

const char* const kSetupLevelUnits[3] = {"dBV", "Vrms", "dBr"};
const char* const kSetupAveragingModes[4] = {"Off", "Linear", "Exponential", "Peak hold"};

namespace {

const char* const kAxisNames[] = {"Linear", "Logarithmic"};

// A file without the section gives a SetupSpectrum with nothing set, not even `open`.
SetupSpectrum ReadSpectrum(const json& root) {
    SetupSpectrum to;
    if (!root.contains("windows") || !root.at("windows").contains("spectrum"))
        return to;
    const json& windows = root.at("windows");
    const std::string path = "windows.spectrum";
    const json& window = SetupWalker::Object(windows.at("spectrum"), path,
                                             {"open", "window", "unit", "frequencyAxis", "removeDc", "top",
                                              "range", "averaging", "averagingSweeps", "gate"});
    to.open = SetupWalker::Bool(window, path, "open");
    const char* windowNames[kWindowFunctions];
    // The names are gathered in the order of WindowFunction, so the index found is the enum's
    // value.
    for (std::size_t w = 0; w < kWindowFunctions; ++w)
        windowNames[w] = WindowFunctionName(static_cast<WindowFunction>(w));
    to.window = SetupWalker::Name(window, path, "window", windowNames);
    to.unit = SetupWalker::Name(window, path, "unit", kSetupLevelUnits);
    if (std::optional<int> axis = SetupWalker::Name(window, path, "frequencyAxis", kAxisNames))
        to.logarithmicAxis = *axis == 1;
    to.removeDc = SetupWalker::Bool(window, path, "removeDc");
    to.averaging = SetupWalker::Name(window, path, "averaging", kSetupAveragingModes);
    to.averagingSweeps = SetupWalker::Integer(window, path, "averagingSweeps", 2, 256);
    to.gate = SetupWalker::Name(window, path, "gate", kGateNames);
    // The scale's limits are the unit's own.
    for (const char* key : {"top", "range"}) {
        // A level of 20 means nothing until its unit is known, and the unit also picks the limits
        // to check it against, so either key without "unit" is refused.
        if (window.contains(key) && !to.unit)
            SetupWalker::Fail(SetupWalker::Join(path, key), "needs the \"unit\" it is in");
    }
    if (to.unit) {
        // The unit is sure to be a valid index here, as it was found among the three names of
        // kSetupLevelUnits.
        const LevelScaleLimits& limits = kLevelScaleLimits[*to.unit];
        const std::string unit = std::string(" ") + kSetupLevelUnits[*to.unit];
        to.top = SetupWalker::Number(window, path, "top", limits.lowestTop, limits.highestTop, unit.c_str());
        to.range = SetupWalker::Number(window, path, "range", limits.smallestRange, limits.largestRange,
                                       unit.c_str());
    }
    return to;
}

// The keys keep the order in which they are put, as the json is an ordered one.
void WriteSpectrum(const SetupSpectrum& spectrum, Json& root) {
    Json window = Json::object();
    SetupPut::Value(window, "open", spectrum.open);
    if (spectrum.window)
        window["window"] = WindowFunctionName(static_cast<WindowFunction>(*spectrum.window));
    SetupPut::Named(window, "unit", spectrum.unit, kSetupLevelUnits);
    SetupPut::Choice(window, "frequencyAxis", spectrum.logarithmicAxis, kAxisNames[0], kAxisNames[1]);
    SetupPut::Value(window, "removeDc", spectrum.removeDc);
    SetupPut::Value(window, "top", spectrum.top);
    SetupPut::Value(window, "range", spectrum.range);
    SetupPut::Named(window, "averaging", spectrum.averaging, kSetupAveragingModes);
    SetupPut::Value(window, "averagingSweeps", spectrum.averagingSweeps);
    SetupPut::Named(window, "gate", spectrum.gate, kGateNames);
    // Makes "windows" if it is not there yet and leaves the keys of other windows in it alone.
    root["windows"]["spectrum"] = window;
}

}  // namespace

const SetupSectionOf<SetupSpectrum> kSpectrumSection{{"windows.spectrum"}, ReadSpectrum, WriteSpectrum};
