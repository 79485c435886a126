/*
 * Works out the upper-case short and long forms of a pattern once, then compares received words
 * with both. Only these two spellings match: "chan" and "CHANnel" do for "CHANnel", "CHANN" does
 * not.
 */
#include "scpiMnemonic.h"

#include <stdexcept>

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string ScpiUpper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

ScpiMnemonic::ScpiMnemonic(const std::string& pattern) {
    std::string word = pattern;
    if (!word.empty() && word.back() == '#') {
        takesSuffix_ = true;
        word.pop_back();
    }
    if (word.empty() || !IsAlpha(word.front())) {
        throw std::invalid_argument("SCPI mnemonic must start with a letter: " + pattern);
    }
    for (char c : word) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '_') {
            throw std::invalid_argument("SCPI mnemonic has a stray character: " + pattern);
        }
        if (IsUpper(c) || IsDigit(c) || c == '_') {
            // Equal lengths mean that no lower-case letter has come yet. "CHANnel" stops at
            // "CHAN", and in "AbC" the C joins the long form only.
            if (shortForm_.size() == longForm_.size()) {
                shortForm_ += c;
            }
        }
        longForm_ += c;
    }
    longForm_ = ScpiUpper(longForm_);
    // A pattern that starts in lower case has no separate short form.
    if (shortForm_.empty()) {
        shortForm_ = longForm_;
    }
}

bool ScpiMnemonic::Matches(const std::string& word, int* suffix) const {
    std::size_t nameEnd = word.size();
    // Digits are split off only for a pattern with '#'; otherwise they belong to the name and must
    // match it.
    if (takesSuffix_) {
        while (nameEnd > 0 && IsDigit(word[nameEnd - 1])) {
            --nameEnd;
        }
    }
    std::string name = ScpiUpper(word.substr(0, nameEnd));
    if (name != shortForm_ && name != longForm_) {
        return false;
    }
    int value = 1;
    if (nameEnd < word.size()) {
        std::string digits = word.substr(nameEnd);
        // Nine digits fit a 32-bit int, so stoi cannot overflow; a longer run is no match.
        if (digits.size() > 9) {
            return false;
        }
        value = std::stoi(digits);
    }
    if (suffix) {
        *suffix = value;
    }
    return true;
}
