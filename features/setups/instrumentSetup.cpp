/*
 * Converts the instrument's part of a setup between JSON and an InstrumentSetup. Read passes one
 * local setup through the readers for inputs, display, trigger and outputs, which check it piece
 * by piece, and then to CheckTogether, which needs the whole of it to find settings that
 * contradict one another. Values are optional, so a setup may say nothing about a setting. Write
 * goes the other way, and has to use the same key names and choice words as the readers for a
 * written setup to be read back.
 */
#include "instrumentSetup.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

const std::array<int, 6> kSetupSensitivities = {50, 100, 200, 500, 1000, 2000};
const std::array<int, 17> kSetupTimeBases = {2000000, 1000000, 500000, 200000, 100000, 50000,
                                             20000,   10000,   5000,   2000,   1000,   500,
                                             200,     100,     50,     20,     10};

namespace {

// A setup holds a position in this list, not the word: ReadDisplay stores it and Write looks it
// up, so both depend on the order.
const char* const kRunModes[] = {"Continuous", "Single", "Stop"};
constexpr double kMaxLevel = kLargestSetupLevel;

void ReadInputs(const json& root, InstrumentSetup& setup) {
    // Position picks the input: entry 0 is input 1, which the trigger source and the X and Y picks
    // name as 1.
    SetupWalker::Entries(
        root, "inputs", 4, "inputs", [&](const json& entry, const std::string& path, size_t i) {
            const json& input = SetupWalker::Object(entry, path, {"on", "millivoltsPerDivision", "level"});
            SetupInput& to = setup.inputs[i];
            to.on = SetupWalker::Bool(input, path, "on");
            to.millivoltsPerDivision = SetupWalker::OneOf(input, path, "millivoltsPerDivision",
                                                          kSetupSensitivities, "a sensitivity");
            // The fixed range comes first, then the one the sensitivity sets: at 500 mV/div the
            // limit is 4 * 500 / 1000 = 2 V, so 2 V passes and 2.1 V fails. Unless the setup gives
            // both values, the second test is left out.
            to.level = SetupWalker::Number(input, path, "level", -kMaxLevel, kMaxLevel, " V");
            // The tab stays on the screen: its level lies within 4 divisions of the centre.
            if (to.level && to.millivoltsPerDivision &&
                std::abs(*to.level) > 4.0 * *to.millivoltsPerDivision / 1000)
                SetupWalker::Fail(SetupWalker::Join(path, "level"),
                                  "lies off the screen at " + std::to_string(*to.millivoltsPerDivision) +
                                      " mV/div (4 divisions either side)");
        });
}

void ReadDisplay(const json& root, InstrumentSetup& setup) {
    if (root.contains("timeBase")) {
        const json& time = SetupWalker::Object(root.at("timeBase"), "timeBase", {"microsecondsPerDivision"});
        setup.microsecondsPerDivision =
            SetupWalker::OneOf(time, "timeBase", "microsecondsPerDivision", kSetupTimeBases, "a time base");
    }
    if (root.contains("display")) {
        const json& display = SetupWalker::Object(root.at("display"), "display", {"mode", "x", "y"});
        const char* const modes[] = {"Y-T", "X-Y"};
        // The name is turned into its position in modes, where 1 is X-Y. Without a mode, xyDisplay
        // is left unset rather than false.
        if (std::optional<int> mode = SetupWalker::Name(display, "display", "mode", modes))
            setup.xyDisplay = *mode == 1;
        // These are input numbers from 1; CheckTogether subtracts 1 to index the inputs and relies
        // on this range.
        setup.xInput = SetupWalker::Integer(display, "display", "x", 1, 4);
        setup.yInput = SetupWalker::Integer(display, "display", "y", 1, 4);
    }
    if (root.contains("runMode")) {
        setup.runMode = SetupWalker::Name(root, "", "runMode", kRunModes);
    }
}

void ReadTrigger(const json& root, InstrumentSetup& setup) {
    if (!root.contains("trigger"))
        return;
    const json& trigger =
        SetupWalker::Object(root.at("trigger"), "trigger", {"on", "source", "edge", "level"});
    setup.trigger.on = SetupWalker::Bool(trigger, "trigger", "on");
    setup.trigger.source = SetupWalker::Integer(trigger, "trigger", "source", 1, 4);
    // The order sets the meaning: position 1, rising, gives true, and Write lists the words the
    // same way round.
    const char* const edges[] = {"falling", "rising"};
    if (std::optional<int> edge = SetupWalker::Name(trigger, "trigger", "edge", edges))
        setup.trigger.risingEdge = *edge == 1;
    setup.trigger.level = SetupWalker::Number(trigger, "trigger", "level", -kMaxLevel, kMaxLevel, " V");
}

void ReadOutputs(const json& root, InstrumentSetup& setup) {
    SetupWalker::Entries(
        root, "analogOutputs", 2, "outputs", [&](const json& entry, const std::string& path, size_t i) {
            const json& output =
                SetupWalker::Object(entry, path, {"on", "wave", "polarity", "frequencyHz", "amplitudeVolts"});
            SetupAnalogOutput& to = setup.analogOutputs[i];
            to.on = SetupWalker::Bool(output, path, "on");
            const char* const waves[] = {"sine", "triangle"};
            if (std::optional<int> wave = SetupWalker::Name(output, path, "wave", waves))
                to.triangle = *wave == 1;
            const char* const polarities[] = {"bipolar", "unipolar"};
            if (std::optional<int> polarity = SetupWalker::Name(output, path, "polarity", polarities))
                to.unipolar = *polarity == 1;
            to.frequencyHz = SetupWalker::Number(output, path, "frequencyHz", 0.1, 25000, " Hz");
            // Four times the volts must be whole: 1.25 V gives 5 and passes, 1.3 V gives 5.2 and
            // fails. Quarters are exact in binary, so the comparison needs no tolerance.
            to.amplitudeVolts = SetupWalker::Number(output, path, "amplitudeVolts", 0.5, 4.75, " V");
            // The amplitude slider moves in quarter volts.
            if (to.amplitudeVolts && *to.amplitudeVolts * 4 != std::floor(*to.amplitudeVolts * 4))
                SetupWalker::Fail(SetupWalker::Join(path, "amplitudeVolts"), "is not a multiple of 0.25 V");
        });
    SetupWalker::Entries(
        root, "pulseOutputs", 2, "outputs", [&](const json& entry, const std::string& path, size_t i) {
            const json& output = SetupWalker::Object(entry, path, {"on", "frequencyHz", "dutyPercent"});
            SetupPulseOutput& to = setup.pulseOutputs[i];
            to.on = SetupWalker::Bool(output, path, "on");
            to.frequencyHz = SetupWalker::Number(output, path, "frequencyHz", 1, 25000, " Hz");
            // The range leaves out 0 and 100 percent, which would be a constant level with no
            // pulse.
            to.dutyPercent = SetupWalker::Integer(output, path, "dutyPercent", 1, 99);
        });
}

/// What the window cannot show at once: the X-Y picks of inputs that are
/// off, a trigger on in X-Y or on an input that is off.
void CheckTogether(const InstrumentSetup& setup) {
    // True only for an input that is named and explicitly off: with no number given, or with an
    // input whose state the setup leaves out, nothing is known to conflict.
    auto inputOff = [&](const std::optional<int>& input) {
        return input && setup.inputs[*input - 1].on == false;
    };
    // The X and Y picks matter in X-Y alone: a Y-T setup, or one that names no mode, may pick
    // inputs that are off.
    if (setup.xyDisplay == true) {
        if (inputOff(setup.xInput))
            SetupWalker::Fail("display.x", "picks input " + std::to_string(*setup.xInput) + ", which is off");
        if (inputOff(setup.yInput))
            SetupWalker::Fail("display.y", "picks input " + std::to_string(*setup.yInput) + ", which is off");
        if (setup.trigger.on == true)
            SetupWalker::Fail("trigger.on", "is true, but the trigger is off in X-Y display");
    }
    if (setup.trigger.on == true && inputOff(setup.trigger.source))
        SetupWalker::Fail("trigger.source",
                          "is input " + std::to_string(*setup.trigger.source) + ", which is off");
}

}  // namespace

std::vector<std::string> InstrumentSection::Keys() const {
    // These are the root keys the readers look up and Write fills; a section added to those needs
    // its key here.
    return {"inputs", "timeBase", "display", "trigger", "runMode", "analogOutputs", "pulseOutputs"};
}

std::any InstrumentSection::Read(const json& root) const {
    InstrumentSetup read;
    ReadInputs(root, read);
    ReadDisplay(root, read);
    ReadTrigger(root, read);
    ReadOutputs(root, read);
    // Comes last, because a display or trigger setting can only be judged against inputs already
    // read.
    CheckTogether(read);
    return read;
}

void InstrumentSection::Write(const std::any& settings, Json& root) const {
    // Throws std::bad_any_cast if settings holds another type than the InstrumentSetup that Read
    // returns; casting to a reference avoids copying the setup.
    const InstrumentSetup& setup = std::any_cast<const InstrumentSetup&>(settings);
    Json inputs = Json::array();
    // An entry goes in for each input even if it has nothing set, since dropping one would shift
    // the later inputs to wrong positions.
    for (const SetupInput& input : setup.inputs) {
        Json entry = Json::object();
        SetupPut::Value(entry, "on", input.on);
        SetupPut::Value(entry, "millivoltsPerDivision", input.millivoltsPerDivision);
        SetupPut::Value(entry, "level", input.level);
        inputs.push_back(entry);
    }
    root["inputs"] = inputs;
    // Without a value there is nothing to dereference, and indexing root would create a timeBase
    // all the same.
    if (setup.microsecondsPerDivision)
        root["timeBase"]["microsecondsPerDivision"] = *setup.microsecondsPerDivision;
    Json display = Json::object();
    SetupPut::Choice(display, "mode", setup.xyDisplay, "Y-T", "X-Y");
    SetupPut::Value(display, "x", setup.xInput);
    SetupPut::Value(display, "y", setup.yInput);
    root["display"] = display;

    Json trigger = Json::object();
    SetupPut::Value(trigger, "on", setup.trigger.on);
    SetupPut::Value(trigger, "source", setup.trigger.source);
    SetupPut::Choice(trigger, "edge", setup.trigger.risingEdge, "falling", "rising");
    SetupPut::Value(trigger, "level", setup.trigger.level);
    root["trigger"] = trigger;
    // runMode must be 0 to 2 here: it indexes kRunModes without a check.
    if (setup.runMode)
        root["runMode"] = kRunModes[*setup.runMode];

    Json analog = Json::array();
    for (const SetupAnalogOutput& output : setup.analogOutputs) {
        Json entry = Json::object();
        SetupPut::Value(entry, "on", output.on);
        SetupPut::Choice(entry, "wave", output.triangle, "sine", "triangle");
        SetupPut::Choice(entry, "polarity", output.unipolar, "bipolar", "unipolar");
        SetupPut::Value(entry, "frequencyHz", output.frequencyHz);
        SetupPut::Value(entry, "amplitudeVolts", output.amplitudeVolts);
        analog.push_back(entry);
    }
    root["analogOutputs"] = analog;
    Json pulse = Json::array();
    for (const SetupPulseOutput& output : setup.pulseOutputs) {
        Json entry = Json::object();
        SetupPut::Value(entry, "on", output.on);
        SetupPut::Value(entry, "frequencyHz", output.frequencyHz);
        SetupPut::Value(entry, "dutyPercent", output.dutyPercent);
        pulse.push_back(entry);
    }
    root["pulseOutputs"] = pulse;
}
