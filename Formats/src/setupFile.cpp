/*
 * Turns the JSON text of a setup into SetupSettings and back. ReadSetup parses the text, checks
 * format and version, and passes the tree through the Read functions, which fetch values with
 * Walker; the first thing wrong is thrown as a Fault naming its path, and ReadSetup returns that
 * message and leaves the caller's settings alone. A setting absent from the text stays an empty
 * optional, and WriteSetup leaves empty ones out, so a partial setup stays partial. Both
 * directions share the name tables and key names, so a change to one side needs the same change on
 * the other.
 */
#include "setupFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "fourierAnalysis.h"
#include "protocolDecoding.h"
#include "windowFunctions.h"

using json = nlohmann::json;

// ReadSetup compares the file's "format" with this text exactly, so changing it makes files
// already saved unreadable.
const char* const kSetupFormat = "Vantor setup";
// OneOf accepts these numbers and no others, and lists them in its message in this order.
const std::array<int, 6> kSetupSensitivities = {50, 100, 200, 500, 1000, 2000};
const std::array<int, 17> kSetupTimeBases = {2000000, 1000000, 500000, 200000, 100000, 50000,
                                             20000,   10000,   5000,   2000,   1000,   500,
                                             200,     100,     50,     20,     10};
// Runs in parallel with kPersistenceNames: a name's index there picks the seconds here, so "2 s"
// at index 2 is 2.0. A new entry must go in the same place in both.
const std::array<double, 5> kSetupPersistences = {0.0, 0.5, 2.0, 10.0,
                                                  std::numeric_limits<double>::infinity()};
const std::array<int, 7> kSetupAverageDepths = {0, 2, 4, 8, 16, 64, 256};
// A unit's index here also picks its limits in kLevelScaleLimits, so the order of the two must
// agree.
const char* const kSetupLevelUnits[3] = {"dBV", "Vrms", "dBr"};
const char* const kSetupAveragingModes[4] = {"Off", "Linear", "Exponential", "Peak hold"};
// The first name is split after \xb1 because a hex escape takes in all hex digits that follow, and
// the 15 would become part of it. "Custom" must stay at the index kCustomPreset gives.
const char* const kSetupThresholdPresets[5] = {
    "Middle \xc2\xb1"
    "15 %",
    "1.8 V", "3.3 V", "5 V", "Custom"};

namespace {

// The settings hold the run mode as an index into this table, so its order is part of what the
// stored number means.
const char* const kRunModes[] = {"Continuous", "Single", "Stop"};
const char* const kPersistenceNames[] = {"Off", "0.5 s", "2 s", "10 s", "Infinite"};
const char* const kAxisNames[] = {"Linear", "Logarithmic"};
constexpr int kCustomPreset = 4;
// The input range is ±5 V and a tab never leaves the screen, which reaches
// 4 divisions of 2 V beyond its centre: no level the window can show is larger.
constexpr double kMaxLevel = 8.0;

/// Thrown inside this file only, to leave the walk at the first fault.
struct Fault {
    std::string message;
};

std::string Quoted(const std::string& path) {
    return "key \"" + path + "\"";
}

/// Walks the document, keeping the path of the value at hand for messages.
class Walker {
public:
    // Marked as not returning, so a function such as Name can end in it without a return value.
    // The exception leaves all the Read functions at once, and no code after the call runs.
    [[noreturn]] static void Fail(const std::string& path, const std::string& why) {
        throw Fault{Quoted(path) + ": " + why};
    }

    /// The object at `path` with only the keys `allowed`; each unknown key is a fault.
    static const json& Object(const json& value, const std::string& path,
                              std::initializer_list<const char*> allowed) {
        // Refusing unknown keys brings a misspelt setting to light, which would otherwise be
        // dropped in silence. The result is a reference to the value passed in, so the document
        // must outlive it.
        if (!value.is_object())
            Fail(path, "is not an object of settings");
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* name) { return it.key() == name; });
            if (!known)
                Fail(Join(path, it.key()), "is not a setting of this program");
        }
        return value;
    }

    static std::string Join(const std::string& path, const std::string& key) {
        // At the root the path is empty and the key stands alone, as in "runMode"; below it the
        // two are joined, as in "trigger.level".
        return path.empty() ? key : path + "." + key;
    }

    static std::optional<bool> Bool(const json& object, const std::string& path, const char* key) {
        // Absent is not the same as false: the empty result says that the file leaves this setting
        // open. A null is present, though, and fails the type check below. The other readers in
        // this class treat absence the same way.
        if (!object.contains(key))
            return std::nullopt;
        const json& value = object.at(key);
        if (!value.is_boolean())
            Fail(Join(path, key), "is " + Describe(value) + ", not true or false");
        return value.get<bool>();
    }

    static std::optional<double> Number(const json& object, const std::string& path, const char* key,
                                        double low, double high, const char* unit) {
        if (!object.contains(key))
            return std::nullopt;
        const json& value = object.at(key);
        if (!value.is_number())
            Fail(Join(path, key), "is " + Describe(value) + ", not a number");
        // Whole numbers pass as well, so 1 and 1.0 are alike here. Both limits belong to the
        // range.
        const double number = value.get<double>();
        if (!std::isfinite(number) || number < low || number > high) {
            std::ostringstream why;
            // A stream prints a limit of 0.1 as "0.1", where std::to_string would give "0.100000".
            // `unit` brings its own leading blank.
            why << Describe(value) << " lies outside " << low << " to " << high << unit;
            Fail(Join(path, key), why.str());
        }
        return number;
    }

    static std::optional<int> Integer(const json& object, const std::string& path, const char* key, int low,
                                      int high) {
        if (!object.contains(key))
            return std::nullopt;
        const json& value = object.at(key);
        // 3.0 is a floating-point number to the parser and is refused, although its value is
        // whole.
        if (!value.is_number_integer())
            Fail(Join(path, key), "is " + Describe(value) + ", not a whole number");
        // The limits are compared before narrowing: 4294967298 cast straight to a 32-bit int would
        // become 2 and pass for an input number.
        const long long number = value.get<long long>();
        if (number < low || number > high)
            Fail(Join(path, key),
                 Describe(value) + " lies outside " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int>(number);
    }

    /// A whole number that must be one of `choices`.
    template <size_t N>
    static std::optional<int> OneOf(const json& object, const std::string& path, const char* key,
                                    const std::array<int, N>& choices, const char* what) {
        // The full range of int is let through, so that a wrong number meets the list of choices
        // below and not a message about limits.
        const std::optional<int> number =
            Integer(object, path, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (number && std::find(choices.begin(), choices.end(), *number) == choices.end()) {
            std::string list;
            // Commas between the choices and "or" before the last: "50, 100, 200, 500, 1000 or
            // 2000".
            for (size_t i = 0; i < N; ++i)
                list += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::to_string(choices[i]);
            Fail(Join(path, key),
                 std::to_string(*number) + " is not " + what + " of this program (" + list + ")");
        }
        return number;
    }

    /// The index of the text among `names`, which name the choices.
    template <size_t N>
    static std::optional<int> Name(const json& object, const std::string& path, const char* key,
                                   const char* const (&names)[N]) {
        if (!object.contains(key))
            return std::nullopt;
        const json& value = object.at(key);
        // The match is exact, capitals included. A value that is not text and a text that is no
        // choice both fall through to the one message that lists the names.
        if (value.is_string()) {
            for (size_t i = 0; i < N; ++i) {
                if (value.get<std::string>() == names[i])
                    return static_cast<int>(i);
            }
        }
        std::string list;
        for (size_t i = 0; i < N; ++i)
            list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + names[i] + "\"";
        Fail(Join(path, key), "is " + Describe(value) + ", not one of " + list);
    }

    static std::optional<std::array<double, 2>> Pair(const json& object, const std::string& path,
                                                     const char* key, double limit) {
        if (!object.contains(key))
            return std::nullopt;
        const json& value = object.at(key);
        // The size is tested before the elements are indexed. The order of the two numbers is
        // neither checked nor changed.
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
            Fail(Join(path, key), "is " + Describe(value) + ", not a pair of numbers");
        std::array<double, 2> pair{value[0].get<double>(), value[1].get<double>()};
        for (double number : pair) {
            if (!std::isfinite(number) || std::abs(number) > limit)
                Fail(Join(path, key), "holds a number beyond ±" + Describe(json(limit)));
        }
        return pair;
    }

    /// A value as the user would see it in the file, cut short.
    static std::string Describe(const json& value) {
        std::string text = value.dump();
        // A longer text keeps 37 bytes and gains three dots, which makes 40. Without the cut, a
        // wrong list or object would put its whole content into the message.
        if (text.size() > 40)
            text = text.substr(0, 37) + "...";
        return text;
    }
};

/// The array at `key` of exactly `count` objects, each handed to `read` with its path.
template <class Read>
void Entries(const json& root, const char* key, size_t count, const char* what, Read read) {
    if (!root.contains(key))
        return;
    const json& list = root.at(key);
    // The count must match exactly, since an entry is tied to its input or output by position
    // alone. An entry that sets nothing can be given as {}.
    if (!list.is_array() || list.size() != count)
        Walker::Fail(
            key, "is " + Walker::Describe(list) + ", not a list of " + std::to_string(count) + " " + what);
    // The path handed on counts from 0, so a fault in the third input reads "inputs[2]".
    for (size_t i = 0; i < count; ++i)
        read(list[i], std::string(key) + "[" + std::to_string(i) + "]", i);
}

void ReadInputs(const json& root, SetupSettings& setup) {
    Entries(root, "inputs", 4, "inputs", [&](const json& entry, const std::string& path, size_t i) {
        const json& input = Walker::Object(entry, path, {"on", "millivoltsPerDivision", "level"});
        SetupInput& to = setup.inputs[i];
        to.on = Walker::Bool(input, path, "on");
        to.millivoltsPerDivision =
            Walker::OneOf(input, path, "millivoltsPerDivision", kSetupSensitivities, "a sensitivity");
        // Read after the sensitivity, as the check below needs both: at 50 mV/div the limit is 4.0
        // * 50 / 1000 = 0.2 V, so 0.3 V is refused although it lies within kMaxLevel. If the file
        // leaves the sensitivity out, kMaxLevel is the one limit checked.
        to.level = Walker::Number(input, path, "level", -kMaxLevel, kMaxLevel, " V");
        // The tab stays on the screen: its level lies within 4 divisions of the centre.
        if (to.level && to.millivoltsPerDivision &&
            std::abs(*to.level) > 4.0 * *to.millivoltsPerDivision / 1000)
            Walker::Fail(Walker::Join(path, "level"), "lies off the screen at " +
                                                          std::to_string(*to.millivoltsPerDivision) +
                                                          " mV/div (4 divisions either side)");
    });
}

void ReadDisplay(const json& root, SetupSettings& setup) {
    if (root.contains("timeBase")) {
        const json& time = Walker::Object(root.at("timeBase"), "timeBase", {"microsecondsPerDivision"});
        setup.microsecondsPerDivision =
            Walker::OneOf(time, "timeBase", "microsecondsPerDivision", kSetupTimeBases, "a time base");
    }
    if (root.contains("display")) {
        const json& display = Walker::Object(root.at("display"), "display", {"mode", "x", "y"});
        // The order matters: index 1 is the choice that the comparison below turns into true. The
        // other two-way settings, such as the edge and the wave, are read by the same pattern.
        const char* const modes[] = {"Y-T", "X-Y"};
        if (std::optional<int> mode = Walker::Name(display, "display", "mode", modes))
            setup.xyDisplay = *mode == 1;
        // These stay counted from 1, as in the file, whereas a decoder's channels are stored
        // counted from 0.
        setup.xInput = Walker::Integer(display, "display", "x", 1, 4);
        setup.yInput = Walker::Integer(display, "display", "y", 1, 4);
    }
    if (root.contains("runMode")) {
        setup.runMode = Walker::Name(root, "", "runMode", kRunModes);
    }
}

void ReadTrigger(const json& root, SetupSettings& setup) {
    // Without the section the trigger settings all stay empty, and CheckTogether then finds no
    // conflict in them.
    if (!root.contains("trigger"))
        return;
    const json& trigger = Walker::Object(root.at("trigger"), "trigger", {"on", "source", "edge", "level"});
    setup.trigger.on = Walker::Bool(trigger, "trigger", "on");
    setup.trigger.source = Walker::Integer(trigger, "trigger", "source", 1, 4);
    const char* const edges[] = {"falling", "rising"};
    if (std::optional<int> edge = Walker::Name(trigger, "trigger", "edge", edges))
        setup.trigger.risingEdge = *edge == 1;
    // Whether the source is switched on is not asked here; CheckTogether does that with the inputs
    // and the display mode at hand.
    setup.trigger.level = Walker::Number(trigger, "trigger", "level", -kMaxLevel, kMaxLevel, " V");
}

void ReadOutputs(const json& root, SetupSettings& setup) {
    Entries(root, "analogOutputs", 2, "outputs", [&](const json& entry, const std::string& path, size_t i) {
        const json& output =
            Walker::Object(entry, path, {"on", "wave", "polarity", "frequencyHz", "amplitudeVolts"});
        SetupAnalogOutput& to = setup.analogOutputs[i];
        to.on = Walker::Bool(output, path, "on");
        const char* const waves[] = {"sine", "triangle"};
        if (std::optional<int> wave = Walker::Name(output, path, "wave", waves))
            to.triangle = *wave == 1;
        const char* const polarities[] = {"bipolar", "unipolar"};
        if (std::optional<int> polarity = Walker::Name(output, path, "polarity", polarities))
            to.unipolar = *polarity == 1;
        to.frequencyHz = Walker::Number(output, path, "frequencyHz", 0.1, 25000, " Hz");
        // Quarters are exact in binary, so the test below can compare exactly: 1.25 * 4 is 5 and
        // passes, while 1.3 * 4 is about 5.2, differs from its floor of 5 and fails.
        to.amplitudeVolts = Walker::Number(output, path, "amplitudeVolts", 0.5, 4.75, " V");
        // The amplitude slider moves in quarter volts.
        if (to.amplitudeVolts && *to.amplitudeVolts * 4 != std::floor(*to.amplitudeVolts * 4))
            Walker::Fail(Walker::Join(path, "amplitudeVolts"), "is not a multiple of 0.25 V");
    });
    Entries(root, "pulseOutputs", 2, "outputs", [&](const json& entry, const std::string& path, size_t i) {
        const json& output = Walker::Object(entry, path, {"on", "frequencyHz", "dutyPercent"});
        SetupPulseOutput& to = setup.pulseOutputs[i];
        to.on = Walker::Bool(output, path, "on");
        to.frequencyHz = Walker::Number(output, path, "frequencyHz", 1, 25000, " Hz");
        // A whole percentage; 0 and 100 are refused, as they would give a constant level and no
        // pulse.
        to.dutyPercent = Walker::Integer(output, path, "dutyPercent", 1, 99);
    });
}

void ReadCaptureModes(const json& root, SetupSettings& setup) {
    if (!root.contains("captureModes"))
        return;
    const json& modes = Walker::Object(root.at("captureModes"), "captureModes",
                                       {"triggerMode", "persistence", "average", "roll"});
    const char* const triggerModes[] = {"Auto", "Normal"};
    if (std::optional<int> mode = Walker::Name(modes, "captureModes", "triggerMode", triggerModes))
        setup.normalTriggerMode = *mode == 1;
    // The file holds the name and the settings hold the seconds. "Infinite" has to be a name,
    // since JSON has no number for infinity.
    if (std::optional<int> persistence =
            Walker::Name(modes, "captureModes", "persistence", kPersistenceNames))
        setup.persistenceSeconds = kSetupPersistences[*persistence];
    setup.averageDepth = Walker::OneOf(modes, "captureModes", "average", kSetupAverageDepths, "a depth");
    setup.roll = Walker::Bool(modes, "captureModes", "roll");
}

void ReadMeasurements(const json& windows, SetupSettings& setup) {
    if (!windows.contains("measurements"))
        return;
    const std::string path = "windows.measurements";
    const json& window = Walker::Object(windows.at("measurements"), path,
                                        {"open", "cursors", "cursorInput", "cursorSeconds", "cursorVolts"});
    SetupMeasurements& to = setup.measurements;
    to.open = Walker::Bool(window, path, "open");
    to.cursors = Walker::Bool(window, path, "cursors");
    to.cursorInput = Walker::Integer(window, path, "cursorInput", 1, 4);
    // The limit holds for either sign, and the second cursor may lie before the first.
    to.cursorSeconds = Walker::Pair(window, path, "cursorSeconds", 24.0);
    to.cursorVolts = Walker::Pair(window, path, "cursorVolts", 100.0);
}

void ReadSpectrum(const json& windows, SetupSettings& setup) {
    if (!windows.contains("spectrum"))
        return;
    const std::string path = "windows.spectrum";
    const json& window = Walker::Object(windows.at("spectrum"), path,
                                        {"open", "window", "unit", "frequencyAxis", "removeDc", "top",
                                         "range", "averaging", "averagingSweeps"});
    SetupSpectrum& to = setup.spectrum;
    to.open = Walker::Bool(window, path, "open");
    // The names are asked for in the order of the enum's values, so the index Name returns can be
    // cast back to a WindowFunction, as SpectrumJson does. That needs values running from 0
    // without a gap.
    const char* windowNames[kWindowFunctions];
    for (std::size_t w = 0; w < kWindowFunctions; ++w)
        windowNames[w] = WindowFunctionName(static_cast<WindowFunction>(w));
    to.window = Walker::Name(window, path, "window", windowNames);
    to.unit = Walker::Name(window, path, "unit", kSetupLevelUnits);
    if (std::optional<int> axis = Walker::Name(window, path, "frequencyAxis", kAxisNames))
        to.logarithmicAxis = *axis == 1;
    to.removeDc = Walker::Bool(window, path, "removeDc");
    to.averaging = Walker::Name(window, path, "averaging", kSetupAveragingModes);
    // Read independently of the averaging mode, so a count is accepted beside "Off" as well.
    to.averagingSweeps = Walker::Integer(window, path, "averagingSweeps", 2, 256);
    // The scale's limits are the unit's own.
    for (const char* key : {"top", "range"}) {
        // The same number means something else in each unit, so a limit alone cannot be checked.
        // The reverse is accepted: a unit with neither "top" nor "range".
        if (window.contains(key) && !to.unit)
            Walker::Fail(Walker::Join(path, key), "needs the \"unit\" it is in");
    }
    if (to.unit) {
        // Name returned an index into kSetupLevelUnits, and the same index is used for the limits
        // and for the unit in the messages.
        const LevelScaleLimits& limits = kLevelScaleLimits[*to.unit];
        const std::string unit = std::string(" ") + kSetupLevelUnits[*to.unit];
        to.top = Walker::Number(window, path, "top", limits.lowestTop, limits.highestTop, unit.c_str());
        to.range =
            Walker::Number(window, path, "range", limits.smallestRange, limits.largestRange, unit.c_str());
    }
}

/// One decoder's entry, as far as it can be checked without the decoders
/// installed.
SetupDecoder ReadDecoder(const json& entry, const std::string& path, std::size_t index) {
    const json& decoder =
        Walker::Object(entry, path, {"id", "stackedOn", "on", "channels", "options", "hiddenRows"});
    SetupDecoder to;
    // "id" is the one key an entry must have. For the others, absence leaves what SetupDecoder
    // starts with.
    if (!decoder.contains("id"))
        Walker::Fail(Walker::Join(path, "id"), "is missing");
    if (!decoder.at("id").is_string())
        Walker::Fail(Walker::Join(path, "id"), "is " + Walker::Describe(decoder.at("id")) + ", not text");
    to.id = decoder.at("id").get<std::string>();
    if (std::optional<bool> on = Walker::Bool(decoder, path, "on"))
        to.on = *on;
    if (std::optional<int> below =
            Walker::Integer(decoder, path, "stackedOn", 1, std::numeric_limits<int>::max())) {
        // `index` counts from 0 and the file from 1, so this refuses the decoder itself and later
        // ones: the third decoder, index 2, may give 1 or 2, stored as 0 or 1, while 3 would be
        // itself. It keeps stacks free of loops and lets CheckInstalled go through the list in
        // order.
        if (static_cast<std::size_t>(*below) > index)
            Walker::Fail(Walker::Join(path, "stackedOn"),
                         "is decoder " + std::to_string(*below) + ", which does not come before this one");
        to.stackedOn = *below - 1;
    }
    if (decoder.contains("channels")) {
        const std::string channelsPath = Walker::Join(path, "channels");
        const json& channels = decoder.at("channels");
        if (!channels.is_object())
            Walker::Fail(channelsPath,
                         "is " + Walker::Describe(channels) + ", not channels and their inputs");
        // Relies on "stackedOn" having been read above. An empty channels object is let through on
        // a stacked decoder.
        if (to.stackedOn >= 0 && !channels.empty())
            Walker::Fail(channelsPath, "are given, but a decoder stacked on another reads no inputs");
        // The file's inputs 1 to 4 are stored as 0 to 3; DecodersJson adds the 1 again.
        for (auto it = channels.begin(); it != channels.end(); ++it)
            to.channels[it.key()] = *Walker::Integer(channels, channelsPath, it.key().c_str(), 1, 4) - 1;
    }
    if (decoder.contains("options")) {
        const std::string optionsPath = Walker::Join(path, "options");
        const json& options = decoder.at("options");
        if (!options.is_object())
            Walker::Fail(optionsPath, "is " + Walker::Describe(options) + ", not options and their values");
        // A value stays text even for a numeric option, so 9600 must be written as "9600". Whether
        // it suits the option is checked in CheckInstalled, where the option's kind is known.
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (!it.value().is_string())
                Walker::Fail(Walker::Join(optionsPath, it.key()),
                             "is " + Walker::Describe(it.value()) + ", not text");
            to.options[it.key()] = it.value().get<std::string>();
        }
    }
    if (decoder.contains("hiddenRows")) {
        const json& rows = decoder.at("hiddenRows");
        // An empty list passes and hides no rows. The names are compared with the decoder's own
        // rows later, in CheckInstalled.
        if (!rows.is_array() ||
            !std::all_of(rows.begin(), rows.end(), [](const json& r) { return r.is_string(); }))
            Walker::Fail(Walker::Join(path, "hiddenRows"),
                         "is " + Walker::Describe(rows) + ", not a list of row ids");
        for (const json& row : rows)
            to.hiddenRows.push_back(row.get<std::string>());
    }
    return to;
}

/// Whether `text` is a value of the option as the decoder library takes it.
bool OptionTakes(const DecoderOptionInfo& option, const std::string& text) {
    // Where the option lists its values the kind plays no part: the text must equal one of them to
    // the letter.
    if (!option.values.empty())
        return std::find(option.values.begin(), option.values.end(), text) != option.values.end();
    const char* end = text.data() + text.size();
    if (option.kind == DecoderOptionInfo::Kind::Integer) {
        long long number = 0;
        // The number must reach to the last character, so "12x" fails. So do "+5" and " 5", since
        // from_chars takes neither a plus sign nor leading blanks.
        return !text.empty() && std::from_chars(text.data(), end, number).ptr == end;
    }
    if (option.kind == DecoderOptionInfo::Kind::Real) {
        double number = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, number);
        // from_chars reads "inf" and "nan" too, and a number beyond a double sets `error`; all of
        // these are refused.
        return !text.empty() && stop == end && error == std::errc() && std::isfinite(number);
    }
    // An option of another kind takes any text, an empty one included.
    return true;
}

std::string Listed(const std::vector<std::string>& texts) {
    std::string list;
    // Three texts give "a", "b" or "c", each in its own quotes.
    for (std::size_t i = 0; i < texts.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == texts.size() ? " or " : ", ") + "\"" + texts[i] + "\"";
    return list;
}

/// Each decoder against those installed: its id, where it is stacked, its
/// channels, options and rows.
void CheckInstalled(const std::vector<SetupDecoder>& decoders, const std::string& listPath) {
    std::string error;
    // Started before any decoder is looked up. A failure concerns the whole list, so the message
    // carries the list's path and not that of one decoder.
    if (!StartDecoderLibrary(&error))
        Walker::Fail(listPath, "cannot be decoded here: " + error);
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        const SetupDecoder& decoder = decoders[i];
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        const DecoderInfo* info = FindDecoder(decoder.id);
        if (!info)
            Walker::Fail(Walker::Join(path, "id"), "\"" + decoder.id + "\" is not a decoder installed here");
        const bool readsLogic =
            std::find(info->inputs.begin(), info->inputs.end(), "logic") != info->inputs.end();
        // A decoder that is not stacked is fed with the logic levels of the inputs, so one without
        // "logic" among its inputs would have nothing to decode.
        if (decoder.stackedOn < 0 && !readsLogic)
            Walker::Fail(Walker::Join(path, "stackedOn"),
                         "is missing: \"" + decoder.id + "\" decodes the output of another decoder");
        if (decoder.stackedOn >= 0) {
            // ReadDecoder made sure that `stackedOn` is smaller than i, so the decoder below
            // passed the id check in an earlier turn of this loop and its lookup can be
            // dereferenced. The search below compares addresses, which needs both lookups to hand
            // out pointers to the same DecoderInfo objects.
            const std::vector<const DecoderInfo*> stackable =
                DecodersStackableOn(*FindDecoder(decoders[decoder.stackedOn].id));
            if (std::find(stackable.begin(), stackable.end(), info) == stackable.end())
                Walker::Fail(Walker::Join(path, "stackedOn"),
                             "\"" + decoder.id + "\" cannot decode the output of decoder " +
                                 std::to_string(decoder.stackedOn + 1) + " (\"" +
                                 decoders[decoder.stackedOn].id + "\")");
        }
        // The init capture in the lambda below gives it an ordinary reference, because C++17 does
        // not allow a structured binding to be captured by its bare name.
        for (const auto& [channel, input] : decoder.channels) {
            if (std::none_of(info->channels.begin(), info->channels.end(),
                             [&channel = channel](const DecoderChannelInfo& c) { return c.id == channel; }))
                Walker::Fail(Walker::Join(Walker::Join(path, "channels"), channel),
                             "is not a channel of \"" + decoder.id + "\"");
        }
        for (const auto& [id, value] : decoder.options) {
            const std::string optionPath = Walker::Join(Walker::Join(path, "options"), id);
            const auto option = std::find_if(info->options.begin(), info->options.end(),
                                             [&id = id](const DecoderOptionInfo& o) { return o.id == id; });
            if (option == info->options.end())
                Walker::Fail(optionPath, "is not an option of \"" + decoder.id + "\"");
            // The message names what would fit: the listed values if there are any, otherwise the
            // kind of number. The last branch means a real number, since OptionTakes accepts any
            // text for the remaining kinds.
            if (!OptionTakes(*option, value))
                Walker::Fail(optionPath, "\"" + value + "\" is not " +
                                             (!option->values.empty() ? "one of " + Listed(option->values)
                                              : option->kind == DecoderOptionInfo::Kind::Integer
                                                  ? std::string("a whole number")
                                                  : std::string("a number")));
        }
        // The message counts the rows from 0, as the path does for decoders, whereas "stackedOn"
        // counts from 1.
        for (std::size_t r = 0; r < decoder.hiddenRows.size(); ++r) {
            const std::string& row = decoder.hiddenRows[r];
            if (std::none_of(info->rows.begin(), info->rows.end(),
                             [&](const AnnotationRowInfo& a) { return a.id == row; }))
                Walker::Fail(Walker::Join(path, "hiddenRows") + "[" + std::to_string(r) + "]",
                             "\"" + row + "\" is not a row of \"" + decoder.id + "\"");
        }
    }
}

void ReadThresholds(const json& window, const std::string& windowPath, SetupDecoders& to) {
    if (!window.contains("thresholds"))
        return;
    const std::string listPath = Walker::Join(windowPath, "thresholds");
    const json& list = window.at("thresholds");
    // Entries belong to inputs by position, so all 4 must be there; {} stands for an input the
    // file says nothing about.
    if (!list.is_array() || list.size() != 4)
        Walker::Fail(listPath, "is " + Walker::Describe(list) + ", not a list of 4 inputs");
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        const json& entry = Walker::Object(list[i], path, {"preset", "lowVolts", "highVolts"});
        SetupThresholds& input = to.thresholds[i];
        input.preset = Walker::Name(entry, path, "preset", kSetupThresholdPresets);
        input.lowVolts = Walker::Number(entry, path, "lowVolts", -kMaxLevel, kMaxLevel, " V");
        input.highVolts = Walker::Number(entry, path, "highVolts", -kMaxLevel, kMaxLevel, " V");
        // An empty preset compares unequal, so volts given without any preset are refused just
        // like those beside a fixed one.
        const bool custom = input.preset == kCustomPreset;
        for (const char* key : {"lowVolts", "highVolts"}) {
            if (entry.contains(key) && !custom)
                Walker::Fail(Walker::Join(path, key), "is set, but only the \"Custom\" preset takes it");
            if (!entry.contains(key) && custom)
                Walker::Fail(Walker::Join(path, key), "is missing: the \"Custom\" preset needs it");
        }
        // Both volts hold a value here, as the loop above has refused a custom entry that lacks
        // either. Equal thresholds pass.
        if (custom && *input.lowVolts > *input.highVolts)
            Walker::Fail(Walker::Join(path, "lowVolts"), "lies above highVolts");
    }
}

void ReadDecoders(const json& windows, SetupSettings& setup) {
    if (!windows.contains("decoders"))
        return;
    const std::string path = "windows.decoders";
    const json& window = Walker::Object(windows.at("decoders"), path, {"open", "decoders", "thresholds"});
    SetupDecoders& to = setup.decoders;
    to.open = Walker::Bool(window, path, "open");
    if (window.contains("decoders")) {
        const std::string listPath = Walker::Join(path, "decoders");
        const json& list = window.at("decoders");
        if (!list.is_array())
            Walker::Fail(listPath, "is " + Walker::Describe(list) + ", not a list of decoders");
        std::vector<SetupDecoder> decoders;
        // The entries are all read before the decoder library is started, so a fault in the file's
        // own form is reported even where no decoder could run.
        for (std::size_t i = 0; i < list.size(); ++i)
            decoders.push_back(ReadDecoder(list[i], listPath + "[" + std::to_string(i) + "]", i));
        // Comes before CheckInstalled for the same reason: wrong thresholds are reported without
        // the library.
        ReadThresholds(window, path, to);
        // An empty list does not start the library, so such a setup can be read even where the
        // library cannot start.
        if (!decoders.empty())
            CheckInstalled(decoders, listPath);
        // Set for an empty list as well: that says there are no decoders, while an absent list
        // says nothing about them and leaves the optional empty.
        to.decoders = std::move(decoders);
    } else {
        ReadThresholds(window, path, to);
    }
}

void ReadWindows(const json& root, SetupSettings& setup) {
    if (!root.contains("windows"))
        return;
    const json& windows =
        Walker::Object(root.at("windows"), "windows", {"measurements", "spectrum", "decoders"});
    ReadMeasurements(windows, setup);
    ReadSpectrum(windows, setup);
    ReadDecoders(windows, setup);
}

/// What the window cannot show at once: the X-Y picks of inputs that are
/// off, a trigger on in X-Y or on an input that is off.
void CheckTogether(const SetupSettings& setup) {
    // Compares the optional itself with false, so an input whose "on" is absent does not count as
    // off, and a conflict needs both sides stated in the file. Input numbers were held to 1 to 4
    // on reading; less 1 they are indices, so a trigger source of 3 looks at inputs[2].
    auto inputOff = [&](const std::optional<int>& input) {
        return input && setup.inputs[*input - 1].on == false;
    };
    // As in the lambda, an absent mode is not X-Y, and the picks are then left unchecked.
    if (setup.xyDisplay == true) {
        if (inputOff(setup.xInput))
            Walker::Fail("display.x", "picks input " + std::to_string(*setup.xInput) + ", which is off");
        if (inputOff(setup.yInput))
            Walker::Fail("display.y", "picks input " + std::to_string(*setup.yInput) + ", which is off");
        if (setup.trigger.on == true)
            Walker::Fail("trigger.on", "is true, but the trigger is off in X-Y display");
    }
    if (setup.trigger.on == true && inputOff(setup.trigger.source))
        Walker::Fail("trigger.source",
                     "is input " + std::to_string(*setup.trigger.source) + ", which is off");
}

/// "line 3, column 7: …" from the parser's message.
std::string SyntaxMessage(const json::parse_error& error, const std::string& text) {
    const size_t end = std::min<size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
    const size_t line = 1 + std::count(text.begin(), text.begin() + end, '\n');
    const size_t lineStart = text.rfind('\n', end == 0 ? 0 : end - 1);
    const size_t column = end - (lineStart == std::string::npos || end == 0 ? 0 : lineStart + 1) + 1;
    std::string why = error.what();
    const std::string marker = ": syntax error ";
    const size_t at = why.find(marker);
    // The parser's message begins with its own error name and position. Cutting after the marker
    // keeps the reason alone, since the position is put in front again below.
    why = at == std::string::npos ? "damaged" : why.substr(at + marker.size());
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": damaged, " + why;
}

}  // namespace

std::string ReadSetup(const std::string& text, SetupSettings* setup) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        // Blank text is a syntax error to the parser, but the user is better told that the file is
        // empty.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            return "the file is empty";
        return SyntaxMessage(error, text);
    } catch (const json::exception& error) {
        // A number beyond a double: the parser names the text.
        std::string why = error.what();
        // The message starts with the exception's name in square brackets, and 2 skips the bracket
        // and the blank after it. parse_error derives from json::exception, so its handler has to
        // stand before this one.
        return "damaged: " + why.substr(why.find(']') + 2);
    }
    // A "format" that is not text compares unequal too, so it needs no type check of its own.
    if (!root.is_object() || !root.contains("format") || root.at("format") != kSetupFormat)
        return std::string("not a Vantor setup: it has no \"format\": \"") + kSetupFormat + "\"";
    SetupSettings read;
    try {
        // The version is judged before the keys: a file from a newer program may hold settings
        // unknown here, and the user should hear of the version and not of the first such key.
        const std::optional<int> version =
            Walker::Integer(root, "", "version", 1, std::numeric_limits<int>::max());
        if (!version)
            Walker::Fail("version", "is missing");
        if (*version > kSetupVersion)
            Walker::Fail("version", "is " + std::to_string(*version) +
                                        ", from a newer Vantor; this one reads up to " +
                                        std::to_string(kSetupVersion));
        // The list must name each section that the functions below read, or a file with that
        // section is refused before they run.
        Walker::Object(root, "",
                       {"format", "version", "inputs", "timeBase", "display", "trigger", "runMode",
                        "analogOutputs", "pulseOutputs", "captureModes", "windows"});
        ReadInputs(root, read);
        ReadDisplay(root, read);
        ReadTrigger(root, read);
        ReadOutputs(root, read);
        ReadCaptureModes(root, read);
        ReadWindows(root, read);
        // Last, because it compares settings that come from different sections.
        CheckTogether(read);
    } catch (const Fault& fault) {
        return fault.message;
    }
    *setup = read;
    return std::string();
}

namespace {

// Written in the order a reader looks for the settings, not sorted by name.
using Json = nlohmann::ordered_json;

template <class T>
void Put(Json& object, const char* key, const std::optional<T>& value) {
    // Without a value the key is left out altogether; a null in its place would be refused on
    // reading.
    if (value)
        object[key] = *value;
}

void PutName(Json& object, const char* key, const std::optional<bool>& value, const char* ifFalse,
             const char* ifTrue) {
    // The name for false comes first, in the same order as the two-name arrays the reader uses.
    if (value)
        object[key] = *value ? ifTrue : ifFalse;
}

template <size_t N>
void PutChoice(Json& object, const char* key, const std::optional<int>& index,
               const char* const (&names)[N]) {
    // The index is not compared with N, so it must already be valid for this table, as the ones
    // from Walker::Name are.
    if (index)
        object[key] = names[*index];
}

Json SpectrumJson(const SetupSpectrum& spectrum) {
    Json window = Json::object();
    Put(window, "open", spectrum.open);
    if (spectrum.window)
        window["window"] = WindowFunctionName(static_cast<WindowFunction>(*spectrum.window));
    PutChoice(window, "unit", spectrum.unit, kSetupLevelUnits);
    PutName(window, "frequencyAxis", spectrum.logarithmicAxis, kAxisNames[0], kAxisNames[1]);
    Put(window, "removeDc", spectrum.removeDc);
    Put(window, "top", spectrum.top);
    Put(window, "range", spectrum.range);
    PutChoice(window, "averaging", spectrum.averaging, kSetupAveragingModes);
    Put(window, "averagingSweeps", spectrum.averagingSweeps);
    return window;
}

Json DecodersJson(const SetupDecoders& decoders) {
    Json window = Json::object();
    Put(window, "open", decoders.open);
    if (decoders.decoders) {
        Json list = Json::array();
        for (const SetupDecoder& decoder : *decoders.decoders) {
            Json entry = Json::object();
            entry["id"] = decoder.id;
            // Back to counting from 1, undoing the subtraction in ReadDecoder. A negative value
            // means not stacked, and the key is left out.
            if (decoder.stackedOn >= 0)
                entry["stackedOn"] = decoder.stackedOn + 1;
            entry["on"] = decoder.on;
            Json channels = Json::object();
            for (const auto& [channel, input] : decoder.channels)
                channels[channel] = input + 1;
            // A stacked decoder reads no inputs, and ReadDecoder refuses channels on one unless
            // they are empty.
            if (decoder.stackedOn < 0)
                entry["channels"] = channels;
            entry["options"] = Json(decoder.options);
            entry["hiddenRows"] = Json(decoder.hiddenRows);
            list.push_back(entry);
        }
        window["decoders"] = list;
    }
    // A single preset is enough to write the whole list, because ReadThresholds takes 4 entries or
    // no list at all; an input with nothing set becomes {}. Volts may be set beside "Custom"
    // alone, as the reader refuses them elsewhere.
    if (std::any_of(decoders.thresholds.begin(), decoders.thresholds.end(),
                    [](const SetupThresholds& input) { return input.preset.has_value(); })) {
        Json thresholds = Json::array();
        for (const SetupThresholds& input : decoders.thresholds) {
            Json entry = Json::object();
            PutChoice(entry, "preset", input.preset, kSetupThresholdPresets);
            Put(entry, "lowVolts", input.lowVolts);
            Put(entry, "highVolts", input.highVolts);
            thresholds.push_back(entry);
        }
        window["thresholds"] = thresholds;
    }
    return window;
}

}  // namespace

std::string WriteSetup(const SetupSettings& setup) {
    // Values go out as they stand, without a check against the limits: a level of 9 V would be
    // written here and refused by ReadSetup. The caller must keep to what ReadSetup accepts.
    Json root = Json::object();
    root["format"] = kSetupFormat;
    root["version"] = kSetupVersion;

    Json inputs = Json::array();
    for (const SetupInput& input : setup.inputs) {
        Json entry = Json::object();
        Put(entry, "on", input.on);
        Put(entry, "millivoltsPerDivision", input.millivoltsPerDivision);
        Put(entry, "level", input.level);
        inputs.push_back(entry);
    }
    root["inputs"] = inputs;
    // Indexing a missing key creates it, so "timeBase" appears just when it has something to hold.
    // Sections such as "display" are written even when empty, as {}, which ReadSetup accepts.
    if (setup.microsecondsPerDivision)
        root["timeBase"]["microsecondsPerDivision"] = *setup.microsecondsPerDivision;
    Json display = Json::object();
    PutName(display, "mode", setup.xyDisplay, "Y-T", "X-Y");
    Put(display, "x", setup.xInput);
    Put(display, "y", setup.yInput);
    root["display"] = display;

    Json trigger = Json::object();
    Put(trigger, "on", setup.trigger.on);
    Put(trigger, "source", setup.trigger.source);
    PutName(trigger, "edge", setup.trigger.risingEdge, "falling", "rising");
    Put(trigger, "level", setup.trigger.level);
    root["trigger"] = trigger;
    // Used as an index without a check, so it must be 0 to 2.
    if (setup.runMode)
        root["runMode"] = kRunModes[*setup.runMode];

    Json analog = Json::array();
    for (const SetupAnalogOutput& output : setup.analogOutputs) {
        Json entry = Json::object();
        Put(entry, "on", output.on);
        PutName(entry, "wave", output.triangle, "sine", "triangle");
        PutName(entry, "polarity", output.unipolar, "bipolar", "unipolar");
        Put(entry, "frequencyHz", output.frequencyHz);
        Put(entry, "amplitudeVolts", output.amplitudeVolts);
        analog.push_back(entry);
    }
    root["analogOutputs"] = analog;
    Json pulse = Json::array();
    for (const SetupPulseOutput& output : setup.pulseOutputs) {
        Json entry = Json::object();
        Put(entry, "on", output.on);
        Put(entry, "frequencyHz", output.frequencyHz);
        Put(entry, "dutyPercent", output.dutyPercent);
        pulse.push_back(entry);
    }
    root["pulseOutputs"] = pulse;

    Json modes = Json::object();
    PutName(modes, "triggerMode", setup.normalTriggerMode, "Auto", "Normal");
    // The seconds are turned back into their name by exact comparison, which also finds infinity.
    // A duration outside the table matches nothing, and the key is left out.
    if (setup.persistenceSeconds) {
        for (size_t i = 0; i < kSetupPersistences.size(); ++i) {
            if (kSetupPersistences[i] == *setup.persistenceSeconds)
                modes["persistence"] = kPersistenceNames[i];
        }
    }
    Put(modes, "average", setup.averageDepth);
    Put(modes, "roll", setup.roll);
    root["captureModes"] = modes;

    Json measurements = Json::object();
    Put(measurements, "open", setup.measurements.open);
    Put(measurements, "cursors", setup.measurements.cursors);
    Put(measurements, "cursorInput", setup.measurements.cursorInput);
    // A pair becomes a JSON array of two numbers, the form Walker::Pair expects.
    Put(measurements, "cursorSeconds", setup.measurements.cursorSeconds);
    Put(measurements, "cursorVolts", setup.measurements.cursorVolts);
    root["windows"]["measurements"] = measurements;
    root["windows"]["spectrum"] = SpectrumJson(setup.spectrum);
    root["windows"]["decoders"] = DecodersJson(setup.decoders);
    return root.dump(2) + "\n";
}
