/*
 * Reads and writes the math traces' part of a setup. Reading checks the JSON key by key and ends
 * in SetupWalker::Fail, with the key's path, at the first value it refuses; a key left out stays
 * an empty optional. Expressions are tried on a scratch MathTraces, so reading leaves the running
 * traces alone. Writing builds the same keys from the same struct, and kMathSection ties both
 * directions to "windows.math".
 */
#include "mathSetup.h"

#include <memory>

#include "mathTraces.h"

using json = nlohmann::json;
using Json = nlohmann::ordered_json;

namespace {

/// Expressions, names and units are short; a longer text is no setup's.
constexpr std::size_t kLongestText = 1000;

// A missing key gives nullopt, which differs from a key holding an empty text. The lines after
// each Fail rely on it not returning: get would otherwise run on a value that is no string.
std::optional<std::string> Text(const json& object, const std::string& path, const char* key) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (!value.is_string())
        SetupWalker::Fail(SetupWalker::Join(path, key),
                          "is " + SetupWalker::Describe(value) + ", not a text");
    const std::string text = value.get<std::string>();
    if (text.size() > kLongestText)
        SetupWalker::Fail(SetupWalker::Join(path, key),
                          "is longer than " + std::to_string(kLongestText) + " characters");
    return text;
}

std::optional<std::string> Colour(const json& object, const std::string& path, const char* key) {
    std::optional<std::string> colour = Text(object, path, key);
    // The size is tested first, so index 0 exists when it is read. The search for a foreign
    // character starts at 1, past the "#": "#12ab9F" passes, "#12345g" and "#fff" do not.
    if (colour && (colour->size() != 7 || (*colour)[0] != '#' ||
                   colour->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos))
        SetupWalker::Fail(SetupWalker::Join(path, key), "\"" + *colour + "\" is not a colour \"#rrggbb\"");
    return colour;
}

SetupMathTrace ReadTrace(const json& value, const std::string& path, MathTraces& check, int trace) {
    const json& object = SetupWalker::Object(
        value, path, {"on", "expression", "name", "colour", "unit", "perDivision", "offset"});
    SetupMathTrace to;
    to.on = SetupWalker::Bool(object, path, "on");
    to.expression = Text(object, path, "expression");
    // Checked as the program takes them, in order, cycles among them too.
    if (to.expression && !to.expression->empty()) {
        // An accepted expression stays in check, where the traces read after this one meet it. If
        // the first trace reads the second and the second reads the first, it is therefore the
        // second that is refused.
        if (std::optional<ExpressionError> error = check.SetExpression(trace, *to.expression))
            SetupWalker::Fail(SetupWalker::Join(path, "expression"),
                              "\"" + *to.expression + "\" is refused: " + error->Message());
    }
    to.name = Text(object, path, "name");
    to.colour = Colour(object, path, "colour");
    to.unit = Text(object, path, "unit");
    // The lower bound keeps the scale above zero, as the math window also demands of a typed one.
    to.perDivision = SetupWalker::Number(object, path, "perDivision", 1e-15, 1e15, "");
    to.offset = SetupWalker::Number(object, path, "offset", -1e15, 1e15, "");
    return to;
}

SetupMath ReadMath(const json& root) {
    SetupMath to;
    if (!root.contains("windows") || !root.at("windows").contains("math"))
        return to;
    const std::string path = "windows.math";
    const json& window =
        SetupWalker::Object(root.at("windows").at("math"), path, {"open", "traces", "xAxis", "yAxis"});
    to.open = SetupWalker::Bool(window, path, "open");
    if (window.contains("traces")) {
        const json& list = window.at("traces");
        const std::string listPath = SetupWalker::Join(path, "traces");
        if (!list.is_array() || list.size() != kMathTraces)
            SetupWalker::Fail(listPath, "is " + SetupWalker::Describe(list) + ", not a list of " +
                                            std::to_string(kMathTraces) + " math traces");
        // One scratch set serves the whole list and is filled in index order, so the loop must not
        // be reordered or given a new set per trace.
        MathTraces check;
        std::array<SetupMathTrace, kMathTraces> traces;
        for (int k = 0; k < kMathTraces; ++k)
            traces[k] = ReadTrace(list[k], listPath + "[" + std::to_string(k) + "]", check, k);
        to.traces = traces;
    }
    // The axes come after the traces because a pick is only accepted when its trace is on.
    for (auto [key, axis] : {std::pair{"xAxis", &to.xAxis}, std::pair{"yAxis", &to.yAxis}}) {
        *axis = SetupWalker::Integer(window, path, key, 1, kMathTraces);
        // Picks count from 1 and the array from 0: xAxis 2 looks at traces[1]. A setup that picks
        // a trace but has no list, or whose trace leaves "on" out, is refused like one that
        // switches it off.
        if (*axis && !(to.traces && (*to.traces)[**axis - 1].on.value_or(false)))
            SetupWalker::Fail(SetupWalker::Join(path, key),
                              "picks " + MathTraces::Name(**axis - 1) + ", which is off");
    }
    return to;
}

void WriteMath(const SetupMath& setup, Json& root) {
    // A program whose math traces were never touched writes the setups it always has.
    if (!setup.open && !setup.traces)
        return;
    // The ordered JSON keeps the keys in the order they are put, so the order of these calls is
    // the order in the file.
    Json window = Json::object();
    SetupPut::Value(window, "open", setup.open);
    if (setup.traces) {
        Json list = Json::array();
        for (const SetupMathTrace& trace : *setup.traces) {
            Json object = Json::object();
            SetupPut::Value(object, "on", trace.on);
            SetupPut::Value(object, "expression", trace.expression);
            SetupPut::Value(object, "name", trace.name);
            SetupPut::Value(object, "colour", trace.colour);
            SetupPut::Value(object, "unit", trace.unit);
            SetupPut::Value(object, "perDivision", trace.perDivision);
            SetupPut::Value(object, "offset", trace.offset);
            list.push_back(object);
        }
        window["traces"] = list;
    }
    SetupPut::Value(window, "xAxis", setup.xAxis);
    SetupPut::Value(window, "yAxis", setup.yAxis);
    // Indexing creates "windows" if no other section has, and otherwise adds to it without
    // disturbing its other keys.
    root["windows"]["math"] = window;
}

}  // namespace

// A const at namespace scope is private to its source file unless declared extern first; the
// header's declaration, included above, is what lets other files link to it.
const SetupSectionOf<SetupMath> kMathSection{{"windows.math"}, ReadMath, WriteMath};
