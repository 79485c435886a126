/*
 * Reads and writes the decoders window's part of a setup file, rejecting a faulty file before the
 * window is touched. ReadDecoders first checks what the file alone can show: the type of each
 * value, the order and height of stacks, and the thresholds. CheckInstalled then holds the list
 * against the decoders on this machine. Faults go to SetupWalker::Fail with the path of the value,
 * and the code after such a call relies on it not returning. Decoders and inputs count from 1 in
 * the file and from 0 in memory, so both directions must shift alike.
 */
#include "decodersSetup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "protocolDecoding.h"

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

// A preset is held as its index here, and the window casts the same number to ThresholdPreset, so
// the order must match. The first literal is split because a hex escape takes in all hex digits
// that follow: unsplit, the 1 and 5 of "15 %" would become part of the escape.
const char* const kSetupThresholdPresets[5] = {
    "Middle \xc2\xb1"
    "15 %",
    "1.8 V", "3.3 V", "5 V", "Custom"};

namespace {

// The index of "Custom" in kSetupThresholdPresets; the two must change together.
constexpr int kCustomPreset = 4;

// Name k stands for signal kDecodeInputs + k, in reading and in writing.
const char* const kMathSignalNames[] = {"M1", "M2", "M3", "M4"};

/// A channel's input, 1-4 in the file, or its math trace, "M1"-"M4".
int ReadSignal(const json& channels, const std::string& path, const std::string& key) {
    // The JSON type decides: "M2" is name 1 and gives signal 5, while the number 3 gives input 2.
    // The results are dereferenced unchecked because the caller passes keys taken from this very
    // object, so the value is present.
    if (channels.at(key).is_string())
        return kDecodeInputs + *SetupWalker::Name(channels, path, key.c_str(), kMathSignalNames);
    return *SetupWalker::Integer(channels, path, key.c_str(), 1, kDecodeInputs) - 1;
}

/// One decoder's entry, as far as it can be checked without the decoders
/// installed.
SetupDecoder ReadDecoder(const json& entry, const std::string& path, std::size_t index) {
    const json& decoder =
        SetupWalker::Object(entry, path, {"id", "stackedOn", "on", "channels", "options", "hiddenRows"});
    SetupDecoder to;
    // Checked before at(), which would throw the JSON library's own exception for a missing key,
    // without the setup path.
    if (!decoder.contains("id"))
        SetupWalker::Fail(SetupWalker::Join(path, "id"), "is missing");
    if (!decoder.at("id").is_string())
        SetupWalker::Fail(SetupWalker::Join(path, "id"),
                          "is " + SetupWalker::Describe(decoder.at("id")) + ", not text");
    to.id = decoder.at("id").get<std::string>();
    if (std::optional<bool> on = SetupWalker::Bool(decoder, path, "on"))
        to.on = *on;
    if (std::optional<int> below =
            SetupWalker::Integer(decoder, path, "stackedOn", 1, std::numeric_limits<int>::max())) {
        // `below` counts from 1 and `index` from 0, so this lets only earlier decoders through.
        // The third entry has index 2 and may name 1 or 2; 3 would be itself. Later code indexes
        // by stackedOn without a check of its own because of this.
        if (static_cast<std::size_t>(*below) > index)
            SetupWalker::Fail(
                SetupWalker::Join(path, "stackedOn"),
                "is decoder " + std::to_string(*below) + ", which does not come before this one");
        to.stackedOn = *below - 1;
    }
    if (decoder.contains("channels")) {
        const std::string channelsPath = SetupWalker::Join(path, "channels");
        const json& channels = decoder.at("channels");
        if (!channels.is_object())
            SetupWalker::Fail(channelsPath,
                              "is " + SetupWalker::Describe(channels) + ", not channels and their inputs");
        // An empty object is accepted for a stacked decoder, since it connects nothing.
        if (to.stackedOn >= 0 && !channels.empty())
            SetupWalker::Fail(channelsPath, "are given, but a decoder stacked on another reads no inputs");
        for (auto it = channels.begin(); it != channels.end(); ++it)
            to.channels[it.key()] = ReadSignal(channels, channelsPath, it.key());
    }
    if (decoder.contains("options")) {
        const std::string optionsPath = SetupWalker::Join(path, "options");
        const json& options = decoder.at("options");
        if (!options.is_object())
            SetupWalker::Fail(optionsPath,
                              "is " + SetupWalker::Describe(options) + ", not options and their values");
        // Values stay text here. Whether one suits its option is checked in CheckInstalled, once
        // the decoder's options are known.
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (!it.value().is_string())
                SetupWalker::Fail(SetupWalker::Join(optionsPath, it.key()),
                                  "is " + SetupWalker::Describe(it.value()) +
                                      ", where the file holds every option's value as text, in quotes");
            to.options[it.key()] = it.value().get<std::string>();
        }
    }
    if (decoder.contains("hiddenRows")) {
        const json& rows = decoder.at("hiddenRows");
        // An empty list passes, and hides no row.
        if (!rows.is_array() ||
            !std::all_of(rows.begin(), rows.end(), [](const json& r) { return r.is_string(); }))
            SetupWalker::Fail(SetupWalker::Join(path, "hiddenRows"),
                              "is " + SetupWalker::Describe(rows) + ", not a list of row ids");
        for (const json& row : rows)
            to.hiddenRows.push_back(row.get<std::string>());
    }
    return to;
}

/// Each decoder against those installed: its id, where it is stacked, its
/// channels, options and rows.
void CheckInstalled(const std::vector<SetupDecoder>& decoders, const std::string& listPath) {
    // FindDecoder can tell what is installed only after the library has started. If it cannot
    // start, the setup is refused with the library's reason.
    std::string error;
    if (!StartDecoderLibrary(&error))
        SetupWalker::Fail(listPath, "cannot be decoded here: " + error);
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        const SetupDecoder& decoder = decoders[i];
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        const DecoderInfo* info = FindDecoder(decoder.id);
        if (!info)
            SetupWalker::Fail(SetupWalker::Join(path, "id"),
                              "\"" + decoder.id + "\" is not a decoder installed here");
        // A decoder that lists "logic" among its inputs can read channels directly. One that does
        // not needs another decoder beneath it.
        const bool readsLogic =
            std::find(info->inputs.begin(), info->inputs.end(), "logic") != info->inputs.end();
        if (decoder.stackedOn < 0 && !readsLogic)
            SetupWalker::Fail(SetupWalker::Join(path, "stackedOn"),
                              "is missing: \"" + decoder.id + "\" decodes the output of another decoder");
        // The base comes earlier in the list, so its id passed the check above in a former pass
        // and FindDecoder does not give null for it. The search compares addresses, which relies
        // on both functions pointing at the same DecoderInfo objects.
        if (decoder.stackedOn >= 0) {
            const std::vector<const DecoderInfo*> stackable =
                DecodersStackableOn(*FindDecoder(decoders[decoder.stackedOn].id));
            if (std::find(stackable.begin(), stackable.end(), info) == stackable.end())
                SetupWalker::Fail(SetupWalker::Join(path, "stackedOn"),
                                  "\"" + decoder.id + "\" cannot decode the output of decoder " +
                                      std::to_string(decoder.stackedOn + 1) + " (\"" +
                                      decoders[decoder.stackedOn].id + "\")");
        }
        for (const auto& [channel, input] : decoder.channels) {
            // The lambda makes its own reference because C++17 does not let a structured binding
            // be captured by its plain name. The option search below does the same.
            if (std::none_of(info->channels.begin(), info->channels.end(),
                             [&channel = channel](const DecoderChannelInfo& c) { return c.id == channel; }))
                SetupWalker::Fail(SetupWalker::Join(SetupWalker::Join(path, "channels"), channel),
                                  "is not a channel of \"" + decoder.id + "\"");
        }
        for (const auto& [id, value] : decoder.options) {
            const std::string optionPath = SetupWalker::Join(SetupWalker::Join(path, "options"), id);
            const auto option = std::find_if(info->options.begin(), info->options.end(),
                                             [&id = id](const DecoderOptionInfo& o) { return o.id == id; });
            if (option == info->options.end())
                SetupWalker::Fail(optionPath, "is not an option of \"" + decoder.id + "\"");
            // The text of the fault doubles as the verdict: an empty one means the value is
            // accepted.
            const std::string fault = DecoderOptionFault(*option, value);
            if (!fault.empty())
                SetupWalker::Fail(optionPath, fault);
        }
        // Counted by index so that the message can name the element, such as hiddenRows[2].
        for (std::size_t r = 0; r < decoder.hiddenRows.size(); ++r) {
            const std::string& row = decoder.hiddenRows[r];
            if (std::none_of(info->rows.begin(), info->rows.end(),
                             [&](const AnnotationRowInfo& a) { return a.id == row; }))
                SetupWalker::Fail(SetupWalker::Join(path, "hiddenRows") + "[" + std::to_string(r) + "]",
                                  "\"" + row + "\" is not a row of \"" + decoder.id + "\"");
        }
    }
}

/// A custom threshold, held to the rule the decoders window holds it to.
std::optional<double> ThresholdVolts(const json& entry, const std::string& path, const char* key, bool math) {
    // The infinite bounds leave the range to the fault functions below, which have separate rules
    // for inputs and math traces. An absent key gives an empty result, not a failure;
    // ReadThresholds decides whether it was needed.
    const std::optional<double> volts = SetupWalker::Number(entry, path, key, -HUGE_VAL, HUGE_VAL, "");
    if (volts) {
        const std::string fault = math ? MathThresholdFault(*volts) : ThresholdVoltsFault(*volts);
        if (!fault.empty())
            SetupWalker::Fail(SetupWalker::Join(path, key),
                              SetupWalker::Describe(entry.at(key)) + " " + fault);
    }
    return volts;
}

/// The inputs' thresholds ("thresholds"), or the math traces' ("mathThresholds").
void ReadThresholds(const json& window, const std::string& windowPath, bool math,
                    std::array<SetupThresholds, 4>& to) {
    const char* const key = math ? "mathThresholds" : "thresholds";
    if (!window.contains(key))
        return;
    const std::string listPath = SetupWalker::Join(windowPath, key);
    const json& list = window.at(key);
    // Entries belong to inputs or traces by position, so a shorter or longer list is refused
    // whole.
    if (!list.is_array() || list.size() != 4)
        SetupWalker::Fail(listPath, "is " + SetupWalker::Describe(list) + ", not a list of 4 " +
                                        (math ? "math traces" : "inputs"));
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        const json& entry = SetupWalker::Object(list[i], path, {"preset", "lowVolts", "highVolts"});
        SetupThresholds& input = to[i];
        input.preset = SetupWalker::Name(entry, path, "preset", kSetupThresholdPresets);
        input.lowVolts = ThresholdVolts(entry, path, "lowVolts", math);
        input.highVolts = ThresholdVolts(entry, path, "highVolts", math);
        // An entry without a preset is not custom, as an empty optional equals no number. Voltages
        // given without a preset are therefore refused too.
        const bool custom = input.preset == kCustomPreset;
        for (const char* key : {"lowVolts", "highVolts"}) {
            if (entry.contains(key) && !custom)
                SetupWalker::Fail(SetupWalker::Join(path, key),
                                  "is set, but only the \"Custom\" preset takes it");
            if (!entry.contains(key) && custom)
                SetupWalker::Fail(SetupWalker::Join(path, key), "is missing: the \"Custom\" preset needs it");
        }
        // Both values are present here, since the loop above fails a custom entry that lacks
        // either. Equal values pass.
        if (custom && *input.lowVolts > *input.highVolts)
            SetupWalker::Fail(SetupWalker::Join(path, "lowVolts"), "lies above highVolts");
    }
}

void ReadAllThresholds(const json& window, const std::string& windowPath, SetupDecoders& to) {
    ReadThresholds(window, windowPath, false, to.thresholds);
    ReadThresholds(window, windowPath, true, to.mathThresholds);
}

SetupDecoders ReadDecoders(const json& root) {
    SetupDecoders to;
    // Without the key the result keeps every field unset, which means no change to the window.
    if (!root.contains("windows") || !root.at("windows").contains("decoders"))
        return to;
    const json& windows = root.at("windows");
    const std::string path = "windows.decoders";
    const json& window = SetupWalker::Object(windows.at("decoders"), path,
                                             {"open", "decoders", "thresholds", "mathThresholds"});
    to.open = SetupWalker::Bool(window, path, "open");
    if (window.contains("decoders")) {
        const std::string listPath = SetupWalker::Join(path, "decoders");
        const json& list = window.at("decoders");
        if (!list.is_array())
            SetupWalker::Fail(listPath, "is " + SetupWalker::Describe(list) + ", not a list of decoders");
        // The same limits as AddDecoder applies. A list beyond them would otherwise load and then
        // break off partway while being applied.
        if (list.size() > kMostDecoders)
            SetupWalker::Fail(listPath, "holds " + std::to_string(list.size()) +
                                            " decoders, more than the window holds (" +
                                            std::to_string(kMostDecoders) + ")");
        std::vector<SetupDecoder> decoders;
        std::vector<int> heights;  // of each decoder's stack, up to it
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string entryPath = listPath + "[" + std::to_string(i) + "]";
            decoders.push_back(ReadDecoder(list[i], entryPath, i));
            const int below = decoders.back().stackedOn;
            // The base's height is already known because it comes earlier. With decoder 2 on 1, 3
            // on 1 and 4 on 2, the heights are 1, 2, 2 and 3.
            heights.push_back(below < 0 ? 1 : heights[below] + 1);
            if (heights.back() > kDeepestDecoderStack)
                SetupWalker::Fail(SetupWalker::Join(entryPath, "stackedOn"),
                                  "makes a stack of " + std::to_string(heights.back()) +
                                      " decoders, more than the window holds (" +
                                      std::to_string(kDeepestDecoderStack) + ")");
        }
        // Thresholds are read before the library is started, so a fault in them is reported
        // whether or not decoders can run here.
        ReadAllThresholds(window, path, to);
        // An empty list needs no library and loads without one. It is still stored, as it asks for
        // all decoders to be removed.
        if (!decoders.empty())
            CheckInstalled(decoders, listPath);
        to.decoders = std::move(decoders);
    } else {
        ReadAllThresholds(window, path, to);
    }
    return to;
}

void WriteThresholds(const std::array<SetupThresholds, 4>& list, const char* key, Json& window) {
    // With no preset set the key is left out. With even one, all four entries are written, because
    // the reader takes a list of exactly 4.
    if (std::none_of(list.begin(), list.end(),
                     [](const SetupThresholds& input) { return input.preset.has_value(); }))
        return;
    Json thresholds = Json::array();
    for (const SetupThresholds& input : list) {
        Json entry = Json::object();
        SetupPut::Named(entry, "preset", input.preset, kSetupThresholdPresets);
        SetupPut::Value(entry, "lowVolts", input.lowVolts);
        SetupPut::Value(entry, "highVolts", input.highVolts);
        thresholds.push_back(entry);
    }
    window[key] = thresholds;
}

void WriteDecoders(const SetupDecoders& decoders, Json& root) {
    Json window = Json::object();
    SetupPut::Value(window, "open", decoders.open);
    // An unset list leaves the key out, while an empty one is written as an empty array; the
    // reader keeps the two apart.
    if (decoders.decoders) {
        Json list = Json::array();
        for (const SetupDecoder& decoder : *decoders.decoders) {
            Json entry = Json::object();
            entry["id"] = decoder.id;
            // A decoder on the inputs has no "stackedOn" in the file; others name their base
            // counted from 1, so base 0 is written as 1.
            if (decoder.stackedOn >= 0)
                entry["stackedOn"] = decoder.stackedOn + 1;
            entry["on"] = decoder.on;
            Json channels = Json::object();
            for (const auto& [channel, input] : decoder.channels) {
                // The reverse of ReadSignal: signal 2 is written as 3, signal 5 as "M2".
                if (input < kDecodeInputs)
                    channels[channel] = input + 1;
                else
                    channels[channel] = kMathSignalNames[input - kDecodeInputs];
            }
            // Channels are left out for a stacked decoder, which reads none.
            if (decoder.stackedOn < 0)
                entry["channels"] = channels;
            entry["options"] = Json(decoder.options);
            entry["hiddenRows"] = Json(decoder.hiddenRows);
            list.push_back(entry);
        }
        window["decoders"] = list;
    }
    WriteThresholds(decoders.thresholds, "thresholds", window);
    WriteThresholds(decoders.mathThresholds, "mathThresholds", window);
    root["windows"]["decoders"] = window;
}

}  // namespace

const SetupSectionOf<SetupDecoders> kDecodersSection{{"windows.decoders"}, ReadDecoders, WriteDecoders};
