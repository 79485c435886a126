/*
 * Turns numbers, flags, text and raw bytes into SCPI answer text, leaving the separators between
 * answers to the caller.
 */
#include "scpiResponse.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

std::string FormatScpiNr3(double value, int decimals) {
    // SCPI reserves 9.91E+37 for not-a-number and 9.9E+37 for infinity, so a client can still
    // parse a number.
    if (std::isnan(value)) {
        return "9.91E+37";
    }
    if (std::isinf(value)) {
        return value > 0 ? "9.9E+37" : "-9.9E+37";
    }
    // to_chars, not printf: the window's locale may write decimal commas.
    char text[64];
    // With 2 decimals, 1500 becomes 1.50e+03 here and 1.50E+03 after the loop.
    auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals);
    std::string formatted(text, written.ptr);
    for (char& c : formatted) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return formatted;
}

std::string FormatScpiNr1(long long value) {
    return std::to_string(value);
}

std::string FormatScpiBoolean(bool value) {
    return value ? "1" : "0";
}

std::string FormatScpiString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        // Doubled, so that a quote inside the text does not end the string.
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string FormatScpiBlock(const void* bytes, std::size_t length) {
    // The header states the number of length digits as a single digit, so nine is the limit.
    if (length > 999999999) {
        throw std::length_error("SCPI block longer than a header can state");
    }
    std::string digits = std::to_string(length);
    // Twelve bytes give the header #212: two digits follow, and they read 12.
    std::string block = "#" + std::to_string(digits.size()) + digits;
    block.append(static_cast<const char*>(bytes), length);
    return block;
}

std::string FormatScpiBlock(const std::string& bytes) {
    return FormatScpiBlock(bytes.data(), bytes.size());
}
