// A setup: every setting of the window the user chose to keep, as a small,
// versioned JSON document. Each part of the program that keeps settings owns
// a section of it (some keys of the document) and reads and writes them with
// the walker here, so that every message names the key and why. Every setting
// is optional, so that a setup of an older version (which lacks some) leaves
// those settings as they are.
#ifndef VANTOR_SETUP_FILE_H
#define VANTOR_SETUP_FILE_H

#include <algorithm>
#include <any>
#include <array>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// The version this program writes, and the newest it reads.
constexpr int kSetupVersion = 1;
/// The value of the "format" key that marks a setup.
extern const char* const kSetupFormat;
/// Volts: no level the window can show is larger. The input range is ±5 V
/// and a tab never leaves the screen, which reaches 4 divisions of 2 V
/// beyond its centre.
constexpr double kLargestSetupLevel = 8.0;

/// A setup's first fault, as the user reads it: "key \"inputs[2].level\": …".
struct SetupFault {
    std::string message;
};

/// Walks a document, keeping the path of the value at hand for messages.
/// Each reader throws SetupFault at the first fault.
class SetupWalker {
public:
    using json = nlohmann::json;

    [[noreturn]] static void Fail(const std::string& path, const std::string& why);
    /// The object at `path` with only the keys `allowed`; each unknown key is a fault.
    static const json& Object(const json& value, const std::string& path,
                              std::initializer_list<const char*> allowed);
    static std::string Join(const std::string& path, const std::string& key);

    static std::optional<bool> Bool(const json& object, const std::string& path, const char* key);
    static std::optional<double> Number(const json& object, const std::string& path, const char* key,
                                        double low, double high, const char* unit);
    static std::optional<int> Integer(const json& object, const std::string& path, const char* key, int low,
                                      int high);
    static std::optional<std::array<double, 2>> Pair(const json& object, const std::string& path,
                                                     const char* key, double limit);

    /// A whole number that must be one of `choices`.
    template <size_t N>
    static std::optional<int> OneOf(const json& object, const std::string& path, const char* key,
                                    const std::array<int, N>& choices, const char* what) {
        const std::optional<int> number =
            Integer(object, path, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (number && std::find(choices.begin(), choices.end(), *number) == choices.end()) {
            std::string list;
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
        return Name(object, path, key, names, N);
    }
    static std::optional<int> Name(const json& object, const std::string& path, const char* key,
                                   const char* const* names, size_t count);

    /// The array at `key` of exactly `count` objects, each handed to `read`
    /// with its path and index.
    template <class Read>
    static void Entries(const json& root, const char* key, size_t count, const char* what, Read read) {
        if (!root.contains(key))
            return;
        const json& list = root.at(key);
        if (!list.is_array() || list.size() != count)
            Fail(key, "is " + Describe(list) + ", not a list of " + std::to_string(count) + " " + what);
        for (size_t i = 0; i < count; ++i)
            read(list[i], std::string(key) + "[" + std::to_string(i) + "]", i);
    }

    /// A value as the user would see it in the file, cut short.
    static std::string Describe(const json& value);
};

/// Writes a section's settings, leaving out those not set; written in the
/// order a reader looks for them, not sorted by name.
namespace SetupPut {
using Json = nlohmann::ordered_json;

template <class T>
void Value(Json& object, const char* key, const std::optional<T>& value) {
    if (value)
        object[key] = *value;
}

inline void Choice(Json& object, const char* key, const std::optional<bool>& value, const char* ifFalse,
                   const char* ifTrue) {
    if (value)
        object[key] = *value ? ifTrue : ifFalse;
}

template <size_t N>
void Named(Json& object, const char* key, const std::optional<int>& index, const char* const (&names)[N]) {
    if (index)
        object[key] = names[*index];
}
}  // namespace SetupPut

/// One part of the program's section of a setup: the keys it owns, read and
/// written by it alone.
class SetupSection {
public:
    virtual ~SetupSection() = default;
    /// The keys it owns, as dotted paths from the document's root:
    /// "captureModes", "windows.spectrum".
    virtual std::vector<std::string> Keys() const = 0;
    /// Reads and checks its keys of the document (those present); throws
    /// SetupFault at the first fault. Changes nothing.
    virtual std::any Read(const nlohmann::json& root) const = 0;
    /// Writes `settings`, of the type Read returns, into the document.
    virtual void Write(const std::any& settings, nlohmann::ordered_json& root) const = 0;
};

/// A section whose settings are a `Settings`, read and written by two functions.
template <class Settings>
class SetupSectionOf : public SetupSection {
public:
    using ReadFunction = Settings (*)(const nlohmann::json& root);
    using WriteFunction = void (*)(const Settings& settings, nlohmann::ordered_json& root);
    SetupSectionOf(std::vector<std::string> keys, ReadFunction read, WriteFunction write)
        : keys(std::move(keys)), read(read), write(write) {}

    std::vector<std::string> Keys() const override { return keys; }
    std::any Read(const nlohmann::json& root) const override { return read(root); }
    void Write(const std::any& settings, nlohmann::ordered_json& root) const override {
        write(std::any_cast<const Settings&>(settings), root);
    }

private:
    std::vector<std::string> keys;
    ReadFunction read;
    WriteFunction write;
};

/// Parses and checks the whole of `text`, every section's keys by that
/// section. On success fills `settings` with each section's, in the order of
/// `sections`, and returns an empty string; otherwise returns why, naming the
/// line or the key ("line 4, column 9: …", "key \"inputs[2].level\": …"), and
/// leaves `settings` alone. Keys no section owns are refused.
std::string ReadSetup(const std::string& text, const std::vector<const SetupSection*>& sections,
                      std::vector<std::any>* settings);

/// The setup as JSON text, two-space indented, ending in a newline: the
/// format and version, then each section's settings in order.
std::string WriteSetup(const std::vector<const SetupSection*>& sections,
                       const std::vector<std::any>& settings);

#endif  // VANTOR_SETUP_FILE_H
