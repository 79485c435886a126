/*
 * Translates the display modes between a setup file's JSON and CaptureModesSetup, with optional
 * fields so that a mode the file does not name stays unset. The reader and the writer share the
 * value tables, and kCaptureModesSection ties both to their key.
 */
#include "displayModesSetup.h"

#include <limits>

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

// The order is shared with kPersistenceNames and with the menu ids in DisplayModes::ApplySetup, so
// all three change together.
const std::array<double, 5> kSetupPersistences = {0.0, 0.5, 2.0, 10.0,
                                                  std::numeric_limits<double>::infinity()};
const std::array<int, 7> kSetupAverageDepths = {0, 2, 4, 8, 16, 64, 256};

namespace {

// Persistence is stored by name because JSON has no number for infinity.
const char* const kPersistenceNames[] = {"Off", "0.5 s", "2 s", "10 s", "Infinite"};

CaptureModesSetup ReadCaptureModes(const json& root) {
    CaptureModesSetup setup;
    if (!root.contains("captureModes"))
        return setup;
    const json& modes = SetupWalker::Object(root.at("captureModes"), "captureModes",
                                            {"triggerMode", "persistence", "average", "roll"});
    const char* const triggerModes[] = {"Auto", "Normal"};
    if (std::optional<int> mode = SetupWalker::Name(modes, "captureModes", "triggerMode", triggerModes))
        setup.normalTriggerMode = *mode == 1;
    // Name gives an index into the names, which serves for the values too: "10 s" is index 3,
    // hence 10.0.
    if (std::optional<int> persistence =
            SetupWalker::Name(modes, "captureModes", "persistence", kPersistenceNames))
        setup.persistenceSeconds = kSetupPersistences[*persistence];
    setup.averageDepth = SetupWalker::OneOf(modes, "captureModes", "average", kSetupAverageDepths, "a depth");
    setup.roll = SetupWalker::Bool(modes, "captureModes", "roll");
    return setup;
}

void WriteCaptureModes(const CaptureModesSetup& setup, Json& root) {
    Json modes = Json::object();
    SetupPut::Choice(modes, "triggerMode", setup.normalTriggerMode, "Auto", "Normal");
    if (setup.persistenceSeconds) {
        for (size_t i = 0; i < kSetupPersistences.size(); ++i) {
            // Exact comparison is enough for values that come from the same fixed choices. A value
            // outside the table writes no key.
            if (kSetupPersistences[i] == *setup.persistenceSeconds)
                modes["persistence"] = kPersistenceNames[i];
        }
    }
    SetupPut::Value(modes, "average", setup.averageDepth);
    SetupPut::Value(modes, "roll", setup.roll);
    root["captureModes"] = modes;
}

}  // namespace

const SetupSectionOf<CaptureModesSetup> kCaptureModesSection{
    {"captureModes"}, ReadCaptureModes, WriteCaptureModes};
