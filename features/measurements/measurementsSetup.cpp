/*
 * Translates the measurements window's settings between the setup's JSON and SetupMeasurements.
 * Both directions use the same keys and the same gate table, so a key added to one has to be added
 * to the other and to the list of keys allowed.
 */
#include "measurementsSetup.h"

#include "common/gateNames.h"

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

namespace {

SetupMeasurements ReadMeasurements(const json& root) {
    SetupMeasurements to;
    // A setup without this section is valid and gives a struct with nothing set.
    if (!root.contains("windows") || !root.at("windows").contains("measurements"))
        return to;
    const std::string path = "windows.measurements";
    const json& window =
        SetupWalker::Object(root.at("windows").at("measurements"), path,
                            {"open", "cursors", "cursorInput", "cursorSeconds", "cursorVolts", "gate"});
    to.open = SetupWalker::Bool(window, path, "open");
    to.cursors = SetupWalker::Bool(window, path, "cursors");
    to.cursorInput = SetupWalker::Integer(window, path, "cursorInput", 1, 4);
    to.cursorSeconds = SetupWalker::Pair(window, path, "cursorSeconds", 24.0);
    to.cursorVolts = SetupWalker::Pair(window, path, "cursorVolts", 100.0);
    // The file holds the gate's name and the struct its index in kGateNames.
    to.gate = SetupWalker::Name(window, path, "gate", kGateNames);
    return to;
}

// The section is written even for a closed window, unlike the math one, which can be left out.
void WriteMeasurements(const SetupMeasurements& setup, Json& root) {
    Json measurements = Json::object();
    SetupPut::Value(measurements, "open", setup.open);
    SetupPut::Value(measurements, "cursors", setup.cursors);
    SetupPut::Value(measurements, "cursorInput", setup.cursorInput);
    SetupPut::Value(measurements, "cursorSeconds", setup.cursorSeconds);
    SetupPut::Value(measurements, "cursorVolts", setup.cursorVolts);
    SetupPut::Named(measurements, "gate", setup.gate, kGateNames);
    root["windows"]["measurements"] = measurements;
}

}  // namespace

const SetupSectionOf<SetupMeasurements> kMeasurementsSection{
    {"windows.measurements"}, ReadMeasurements, WriteMeasurements};
