/*
 * Translates between the JSON object "windows.frequencyResponse" and a SetupFrequencyResponse, in
 * which an unset field means the setup says nothing about that setting. Reading checks the values
 * one by one and then against each other, and reports a bad one through SetupWalker::Fail with its
 * path. Writing uses the same name tables the other way round. Both functions are reached through
 * kFrequencyResponseSection at the end.
 */
#include "frequencyResponseSetup.h"

#include <algorithm>

#include "frequencyResponse.h"

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

namespace {

// Positions in these tables carry meaning: an output or input number is its index plus 1, and in
// the two-way tables index 1 is the true case. Reordering one changes how names are read and
// written.
const char* const kOutputs[] = {"A1", "A2"};
const char* const kInputs[] = {"Ch1", "Ch2", "Ch3", "Ch4"};
const char* const kSpacings[] = {"Logarithmic", "Linear"};
const char* const kDensities[] = {"Per decade", "In all"};
const char* const kSettlings[] = {"Automatic", "Fixed"};

// Keeps the order of the list, so ["Ch3", "Ch1"] gives {3, 1}. The key must be present, as at()
// throws otherwise.
std::vector<int> ReadResponses(const json& window, const std::string& path) {
    const std::string where = SetupWalker::Join(path, "responses");
    const json& list = window.at("responses");
    if (!list.is_array() || list.empty() || list.size() > 3)
        SetupWalker::Fail(where, "is " + SetupWalker::Describe(list) + ", not a list of 1 to 3 inputs");
    std::vector<int> inputs;
    for (const json& name : list) {
        // Name() looks a name up under a key of an object, so each bare list entry is wrapped in
        // an object of one key. That key is then always there, which is why the result is
        // dereferenced unchecked.
        const json one = {{"input", name}};
        const int input = *SetupWalker::Name(one, where, "input", kInputs) + 1;
        if (std::find(inputs.begin(), inputs.end(), input) != inputs.end())
            SetupWalker::Fail(where, std::string("names ") + kInputs[input - 1] + " twice");
        inputs.push_back(input);
    }
    return inputs;
}

SetupFrequencyResponse ReadFrequencyResponse(const json& root) {
    SetupFrequencyResponse to;
    if (!root.contains("windows") || !root.at("windows").contains("frequencyResponse"))
        return to;
    const std::string path = "windows.frequencyResponse";
    const json& window =
        SetupWalker::Object(root.at("windows").at("frequencyResponse"), path,
                            {"open", "output", "amplitude", "reference", "responses", "start", "stop",
                             "spacing", "density", "points", "settling", "settlingTime", "averages"});
    to.open = SetupWalker::Bool(window, path, "open");
    if (const std::optional<int> output = SetupWalker::Name(window, path, "output", kOutputs))
        to.output = *output + 1;
    to.amplitude =
        SetupWalker::Number(window, path, "amplitude", kLowestStimulusVolts, kHighestStimulusVolts, " V");
    if (const std::optional<int> reference = SetupWalker::Name(window, path, "reference", kInputs))
        to.reference = *reference + 1;
    if (window.contains("responses"))
        to.responses = ReadResponses(window, path);
    // The two can only clash when the setup gives both.
    if (to.reference && to.responses &&
        std::find(to.responses->begin(), to.responses->end(), *to.reference) != to.responses->end())
        SetupWalker::Fail(SetupWalker::Join(path, "responses"), "holds the reference input");
    to.startHz = SetupWalker::Number(window, path, "start", kResponseLowestHz, kResponseHighestHz, " Hz");
    to.stopHz = SetupWalker::Number(window, path, "stop", kResponseLowestHz, kResponseHighestHz, " Hz");
    // Written as "not below" so that equal ends fail too: start 100 with stop 100 is refused.
    if (to.startHz && to.stopHz && !(*to.startHz < *to.stopHz))
        SetupWalker::Fail(SetupWalker::Join(path, "stop"), "must lie above the start");
    if (const std::optional<int> spacing = SetupWalker::Name(window, path, "spacing", kSpacings))
        to.linear = *spacing == 1;
    if (const std::optional<int> density = SetupWalker::Name(window, path, "density", kDensities))
        to.pointsInAll = *density == 1;
    // The range for the count depends on the density, so a count alone cannot be checked. For
    // instance 5000 lies within 2 to 10000 in all, but outside 1 to 1000 per decade.
    if (window.contains("points") && !to.pointsInAll)
        SetupWalker::Fail(SetupWalker::Join(path, "points"), "needs the \"density\" it counts by");
    if (to.pointsInAll) {
        to.points = *to.pointsInAll ? SetupWalker::Integer(window, path, "points", 2, kMostPoints)
                                    : SetupWalker::Integer(window, path, "points", 1, kMostPointsPerDecade);
    }
    if (const std::optional<int> settling = SetupWalker::Name(window, path, "settling", kSettlings))
        to.fixedSettling = *settling == 1;
    to.settlingSeconds =
        SetupWalker::Number(window, path, "settlingTime", 0.0, kLongestSettlingSeconds, " s");
    to.averages = SetupWalker::Integer(window, path, "averages", 1, kMostAverages);
    return to;
}

// Numbers are turned into names by index, so they must already be in range: output 1 or 2, inputs
// 1 to 4, as the reader and the window's Settings() give them.
void WriteFrequencyResponse(const SetupFrequencyResponse& from, Json& root) {
    Json window = Json::object();
    SetupPut::Value(window, "open", from.open);
    if (from.output)
        window["output"] = kOutputs[*from.output - 1];
    SetupPut::Value(window, "amplitude", from.amplitude);
    if (from.reference)
        window["reference"] = kInputs[*from.reference - 1];
    if (from.responses) {
        Json list = Json::array();
        for (int input : *from.responses)
            list.push_back(kInputs[input - 1]);
        window["responses"] = list;
    }
    SetupPut::Value(window, "start", from.startHz);
    SetupPut::Value(window, "stop", from.stopHz);
    SetupPut::Choice(window, "spacing", from.linear, kSpacings[0], kSpacings[1]);
    SetupPut::Choice(window, "density", from.pointsInAll, kDensities[0], kDensities[1]);
    SetupPut::Value(window, "points", from.points);
    SetupPut::Choice(window, "settling", from.fixedSettling, kSettlings[0], kSettlings[1]);
    SetupPut::Value(window, "settlingTime", from.settlingSeconds);
    SetupPut::Value(window, "averages", from.averages);
    // The [] operator creates "windows" if it is not there yet and keeps what it already holds, so
    // other windows' entries survive.
    root["windows"]["frequencyResponse"] = window;
}

}  // namespace

const SetupSectionOf<SetupFrequencyResponse> kFrequencyResponseSection{
    {"windows.frequencyResponse"}, ReadFrequencyResponse, WriteFrequencyResponse};
