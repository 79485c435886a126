#include "setupFile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "jsonShape.h"

using json = nlohmann::json;

const char* const kSetupFormat = "Vantor setup";

namespace {
// A decoder's options lie six levels down: a file nested deeper is no setup,
// and is refused before a tree is built from it.
constexpr std::size_t kDeepestSetup = 8;
}  // namespace

void SetupWalker::Fail(const std::string& path, const std::string& why) {
    throw SetupFault{"key \"" + path + "\": " + why};
}

const json& SetupWalker::Object(const json& value, const std::string& path,
                                std::initializer_list<const char*> allowed) {
    if (!value.is_object())
        Fail(path, "is not an object of settings");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const bool known =
            std::any_of(allowed.begin(), allowed.end(), [&](const char* name) { return it.key() == name; });
        if (!known)
            Fail(Join(path, it.key()), "is not a setting of this program");
    }
    return value;
}

std::string SetupWalker::Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

std::optional<bool> SetupWalker::Bool(const json& object, const std::string& path, const char* key) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (!value.is_boolean())
        Fail(Join(path, key), "is " + Describe(value) + ", not true or false");
    return value.get<bool>();
}

std::optional<double> SetupWalker::Number(const json& object, const std::string& path, const char* key,
                                          double low, double high, const char* unit) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (!value.is_number())
        Fail(Join(path, key), "is " + Describe(value) + ", not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < low || number > high) {
        std::ostringstream why;
        why << Describe(value) << " lies outside " << low << " to " << high << unit;
        Fail(Join(path, key), why.str());
    }
    return number;
}

std::optional<int> SetupWalker::Integer(const json& object, const std::string& path, const char* key, int low,
                                        int high) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (value.is_number_float() && value.get<double>() == std::floor(value.get<double>())) {
        const double whole = value.get<double>();
        if (whole < low || whole > high)
            Fail(Join(path, key),
                 Describe(value) + " lies outside " + std::to_string(low) + " to " + std::to_string(high));
        Fail(Join(path, key), "is " + Describe(value) + ", a whole number written with a point or exponent");
    }
    if (!value.is_number_integer())
        Fail(Join(path, key), "is " + Describe(value) + ", not a whole number");
    const long long number = value.get<long long>();
    if (number < low || number > high)
        Fail(Join(path, key),
             Describe(value) + " lies outside " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(number);
}

std::optional<int> SetupWalker::Name(const json& object, const std::string& path, const char* key,
                                     const char* const* names, size_t count) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (value.is_string()) {
        for (size_t i = 0; i < count; ++i) {
            if (value.get<std::string>() == names[i])
                return static_cast<int>(i);
        }
    }
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + "\"" + names[i] + "\"";
    Fail(Join(path, key), "is " + Describe(value) + ", not one of " + list);
}

std::optional<std::array<double, 2>> SetupWalker::Pair(const json& object, const std::string& path,
                                                       const char* key, double limit) {
    if (!object.contains(key))
        return std::nullopt;
    const json& value = object.at(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        Fail(Join(path, key), "is " + Describe(value) + ", not a pair of numbers");
    std::array<double, 2> pair{value[0].get<double>(), value[1].get<double>()};
    for (double number : pair) {
        if (!std::isfinite(number) || std::abs(number) > limit)
            Fail(Join(path, key), "holds a number beyond \xc2\xb1" + Describe(json(limit)));
    }
    return pair;
}

std::string SetupWalker::Describe(const json& value) {
    std::string text = value.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

namespace {

/// The keys the sections own, as a tree: each object's allowed keys, by its path.
using KeyTree = std::map<std::string, std::vector<std::string>>;

KeyTree OwnedKeys(const std::vector<const SetupSection*>& sections) {
    KeyTree tree{{"", {"format", "version"}}};
    for (const SetupSection* section : sections) {
        for (const std::string& key : section->Keys()) {
            std::string parent;
            size_t start = 0;
            while (true) {
                const size_t dot = key.find('.', start);
                const std::string name = key.substr(start, dot == std::string::npos ? dot : dot - start);
                std::vector<std::string>& allowed = tree[parent];
                if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                    allowed.push_back(name);
                if (dot == std::string::npos)
                    break;
                parent = SetupWalker::Join(parent, name);
                start = dot + 1;
            }
        }
    }
    return tree;
}

/// Every object on the way to a section's keys holds only keys some section owns.
void CheckOwned(const json& value, const std::string& path, const KeyTree& tree) {
    const auto allowed = tree.find(path);
    if (allowed == tree.end())
        return;
    if (!value.is_object())
        SetupWalker::Fail(path, "is not an object of settings");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::vector<std::string>& names = allowed->second;
        if (std::find(names.begin(), names.end(), it.key()) == names.end())
            SetupWalker::Fail(SetupWalker::Join(path, it.key()), "is not a setting of this program");
    }
    for (auto it = value.begin(); it != value.end(); ++it)
        CheckOwned(it.value(), SetupWalker::Join(path, it.key()), tree);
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
    why = at == std::string::npos ? "damaged" : why.substr(at + marker.size());
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": damaged, " + why;
}

}  // namespace

std::string ReadSetup(const std::string& text, const std::vector<const SetupSection*>& sections,
                      std::vector<std::any>* settings) {
    json root;
    try {
        const std::string shapeFault = JsonShapeFault(text, kDeepestSetup);
        if (!shapeFault.empty())
            return shapeFault;
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            return "the file is empty";
        return SyntaxMessage(error, text);
    } catch (const json::exception& error) {
        // A number beyond a double: the parser names the text.
        std::string why = error.what();
        return "damaged: " + why.substr(why.find(']') + 2);
    } catch (const std::bad_alloc&) {
        return "it is too large to read into the memory left";
    }
    if (!root.is_object() || !root.contains("format") || root.at("format") != kSetupFormat)
        return std::string("not a Vantor setup: it has no \"format\": \"") + kSetupFormat + "\"";
    std::vector<std::any> read;
    try {
        const std::optional<int> version =
            SetupWalker::Integer(root, "", "version", 1, std::numeric_limits<int>::max());
        if (!version)
            SetupWalker::Fail("version", "is missing");
        if (*version > kSetupVersion)
            SetupWalker::Fail("version", "is " + std::to_string(*version) +
                                             ", from a newer Vantor; this one reads up to " +
                                             std::to_string(kSetupVersion));
        CheckOwned(root, "", OwnedKeys(sections));
        for (const SetupSection* section : sections)
            read.push_back(section->Read(root));
    } catch (const SetupFault& fault) {
        return fault.message;
    } catch (const std::bad_alloc&) {
        return "it is too large to read into the memory left";
    }
    *settings = std::move(read);
    return std::string();
}

std::string WriteSetup(const std::vector<const SetupSection*>& sections,
                       const std::vector<std::any>& settings) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["format"] = kSetupFormat;
    root["version"] = kSetupVersion;
    for (size_t i = 0; i < sections.size() && i < settings.size(); ++i)
        sections[i]->Write(settings[i], root);
    return root.dump(2) + "\n";
}
