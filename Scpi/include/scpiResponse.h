// How answers are written: numbers as bench scopes give them, quoted
// strings, and definite-length blocks for waveform data.
#ifndef VANTOR_SCPI_RESPONSE_H
#define VANTOR_SCPI_RESPONSE_H

#include <cstddef>
#include <string>

/// A real number in exponent form, "1.000000E-03" at six decimals. NaN and
/// the infinities take the values SCPI reserves for them (9.91E+37, ±9.9E+37),
/// so a client parsing floats never meets "nan".
std::string FormatScpiNr3(double value, int decimals = 6);

/// A whole number, "-12".
std::string FormatScpiNr1(long long value);

/// "1" or "0".
std::string FormatScpiBoolean(bool value);

/// The text in double quotes, a quote inside doubled.
std::string FormatScpiString(const std::string& text);

/// `#<digits><length><bytes>`; the message's LF follows it. Throws
/// std::length_error above 999 999 999 bytes, which no header can state.
std::string FormatScpiBlock(const void* bytes, std::size_t length);
std::string FormatScpiBlock(const std::string& bytes);

#endif  // VANTOR_SCPI_RESPONSE_H
