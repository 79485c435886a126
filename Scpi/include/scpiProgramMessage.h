// One received line read into its commands: `;` between them, each header
// resolved with the header path rules (a header after `;` continues at the
// level of the one before it, a leading `:` starts again at the root, a
// common command `*XXX` leaves the level alone), and its arguments read into
// numbers with units, words and strings.
#ifndef VANTOR_SCPI_PROGRAM_MESSAGE_H
#define VANTOR_SCPI_PROGRAM_MESSAGE_H

#include <string>
#include <vector>

enum class ScpiArgumentKind { Number, Word, String };

struct ScpiArgument {
    ScpiArgumentKind kind = ScpiArgumentKind::Word;
    /// A word as received, a string's contents, or a number's digits.
    std::string text;
    /// A number's value, its unit's prefix applied ("500mV" gives 0.5).
    double number = 0;
    /// A number's unit in upper case without its prefix ("V"), or empty.
    std::string unit;
};

struct ScpiProgramUnit {
    /// The full path from the root, mnemonics as received ("TIM", "SCAL");
    /// for a common command the one word after `*` ("IDN").
    std::vector<std::string> header;
    bool common = false;
    bool query = false;
    std::vector<ScpiArgument> arguments;
};

struct ScpiProgramMessage {
    /// The commands read before the first syntax error, if any, in order.
    std::vector<ScpiProgramUnit> units;
    /// The syntax error that ended reading (0 when the whole line was read):
    /// it is reported after `units` run, and the rest of the line is dropped.
    int errorCode = 0;
    std::string errorDetail;
};

/// The longest mnemonic or word a command may hold, as SCPI bounds them.
constexpr std::size_t kScpiMostMnemonicLength = 12;

ScpiProgramMessage ParseScpiMessage(const std::string& line);

#endif  // VANTOR_SCPI_PROGRAM_MESSAGE_H
