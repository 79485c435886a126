/*
 * Scans JSON text for two faults of shape: objects and arrays nested deeper than the caller
 * allows, and a key given twice in one object. JsonShapeFault goes through the text once with a
 * stack of the open levels, and steps over whole strings so that brackets and commas inside them
 * do not count. It returns the first fault with its line and column, or an empty string.
 */
#include "jsonShape.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace {

std::string Where(const std::string& text, std::size_t offset) {
    const std::size_t line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
    // Searching from one before the offset keeps a line break at the offset itself on the line it
    // ends.
    const std::size_t lineStart = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    const std::size_t column = offset - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

/// One open object or array.
struct Level {
    bool object = false;
    bool keyNext = false;  ///< an object's next string is a key
    std::set<std::string> keys;
};

/// The offset just past the string that starts at `start`, or the end.
std::size_t StringEnd(const std::string& text, std::size_t start) {
    std::size_t i = start + 1;
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    while (i < text.size() && text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
}

}  // namespace

std::string JsonShapeFault(const std::string& text, std::size_t deepest) {
    std::vector<Level> open;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = StringEnd(text, i);
            if (!open.empty() && open.back().keyNext) {
                open.back().keyNext = false;
                // The key as the parser will read it, escapes and all.
                const nlohmann::json key =
                    nlohmann::json::parse(text.begin() + i, text.begin() + end, nullptr, false);
                // A string the parser refuses gives no text here and is passed over.
                if (key.is_string() && !open.back().keys.insert(key.get<std::string>()).second)
                    return Where(text, i) + "the key " + text.substr(i, std::min<std::size_t>(end - i, 40)) +
                           " comes twice in one object";
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            // With `deepest` 2, "[[" passes and a third bracket is the fault.
            if (open.size() == deepest)
                return Where(text, i) + "nested more than " + std::to_string(deepest) + " levels deep";
            open.push_back({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        } else if (c == ',' && !open.empty() && open.back().object) {
            open.back().keyNext = true;
        }
        ++i;
    }
    return std::string();
}
