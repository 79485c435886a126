// Numbers as the analysis windows write them in tables and CSV files: a full
// stop whatever the user's locale (std::to_chars ignores it).
#ifndef VANTOR_NUMBER_TEXT_H
#define VANTOR_NUMBER_TEXT_H

#include <charconv>
#include <string>

/// `value` with at most `significant` digits, in fixed or exponent form as it fits best.
inline std::string NumberText(double value, int significant) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, significant).ptr;
    return std::string(digits, end);
}

/// `value` with `decimals` digits after the full stop.
inline std::string FixedText(double value, int decimals) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    return std::string(digits, end);
}

#endif  // VANTOR_NUMBER_TEXT_H
