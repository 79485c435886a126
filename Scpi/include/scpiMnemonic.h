// A mnemonic as commands are written, "CHANnel#": the capitals are the short
// form, the whole word the long form, either in any case; `#` takes a
// numeric suffix, 1 when the client leaves it out.
#ifndef VANTOR_SCPI_MNEMONIC_H
#define VANTOR_SCPI_MNEMONIC_H

#include <string>

class ScpiMnemonic {
public:
    /// Throws std::invalid_argument on a pattern with no letters or with
    /// characters other than letters, digits, '_' and a final '#'.
    explicit ScpiMnemonic(const std::string& pattern);

    /// Whether `word` (as received) is this mnemonic; fills `suffix` (may be
    /// null) when the pattern takes one.
    bool Matches(const std::string& word, int* suffix = nullptr) const;

    bool takesSuffix() const { return takesSuffix_; }
    const std::string& shortForm() const { return shortForm_; }
    const std::string& longForm() const { return longForm_; }

private:
    std::string shortForm_;  ///< upper case
    std::string longForm_;   ///< upper case
    bool takesSuffix_ = false;
};

/// Upper case of ASCII letters only; other bytes unchanged.
std::string ScpiUpper(const std::string& text);

#endif  // VANTOR_SCPI_MNEMONIC_H
