/*
 * Reads a line from left to right with a single position, `at_`, that the reading methods move
 * forward. Read takes one unit after another; ReadUnit reads the header, the '?' and the
 * arguments, and ReadArgument picks the reader by the first character. Errors travel as ScpiError
 * up to Read, which turns the first one into the message's error fields and keeps the units
 * completed before it. `path_` carries the header level from one unit to the next within the line.
 */
#include "scpiProgramMessage.h"

#include <charconv>
#include <cmath>

#include "scpiError.h"
#include "scpiUnits.h"

namespace {

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordCharacter(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '_';
}
// Every control byte but LF counts as white space between elements.
bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Holds a reference to the line, so the string must outlive the reader.
class MessageReader {
public:
    explicit MessageReader(const std::string& line) : line_(line) {}

    ScpiProgramMessage Read() {
        ScpiProgramMessage message;
        try {
            while (true) {
                SkipSpace();
                // Empty units are skipped, so ";;" or a trailing ';' is no error.
                if (!AtUnitEnd()) {
                    message.units.push_back(ReadUnit());
                }
                if (AtEnd()) {
                    break;
                }
                ++at_;  // the ';'
            }
        } catch (const ScpiError& error) {
            message.errorCode = error.code();
            message.errorDetail = error.detail();
        }
        return message;
    }

private:
    bool AtEnd() const { return at_ >= line_.size(); }
    bool AtUnitEnd() const { return AtEnd() || line_[at_] == ';'; }
    // NUL stands for the end here, and IsSpace accepts NUL, so callers test for the end before
    // they test for a space.
    char Peek() const { return AtEnd() ? '\0' : line_[at_]; }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(line_[at_])) {
            ++at_;
        }
    }

    [[noreturn]] void Fail(int code) const {
        // The byte at `at_` can change the code, and its position, counted from 1, goes into the
        // detail. Callers must therefore leave `at_` on the place to blame.
        if (!AtEnd() && static_cast<unsigned char>(line_[at_]) >= 0x7f) {
            code = ScpiCode::kInvalidCharacter;
        }
        throw ScpiError(code, "at byte " + std::to_string(at_ + 1));
    }

    std::string ReadWord(int tooLongCode) {
        std::size_t start = at_;
        while (!AtEnd() && IsWordCharacter(line_[at_])) {
            ++at_;
        }
        if (at_ - start > kScpiMostMnemonicLength) {
            // Back to the first letter, so that the error points at the word and not past it.
            at_ = start;
            Fail(tooLongCode);
        }
        return line_.substr(start, at_ - start);
    }

    ScpiProgramUnit ReadUnit() {
        ScpiProgramUnit unit;
        ReadHeader(&unit);
        if (Peek() == '?') {
            unit.query = true;
            ++at_;
        }
        if (AtUnitEnd()) {
            return unit;
        }
        // An argument needs white space before it. A comma straight after the header gets its own
        // error code.
        if (!IsSpace(Peek())) {
            Fail(Peek() == ',' ? ScpiCode::kInvalidSeparator : ScpiCode::kSyntaxError);
        }
        SkipSpace();
        if (AtUnitEnd()) {
            return unit;
        }
        while (true) {
            unit.arguments.push_back(ReadArgument());
            SkipSpace();
            if (AtUnitEnd()) {
                return unit;
            }
            if (Peek() != ',') {
                Fail(ScpiCode::kSyntaxError);
            }
            // After a comma an argument must follow: "1," reaches ReadArgument at the end of the
            // line and fails as a syntax error.
            ++at_;
            SkipSpace();
        }
    }

    void ReadHeader(ScpiProgramUnit* unit) {
        if (Peek() == '*') {
            ++at_;
            if (!IsAlpha(Peek())) {
                Fail(ScpiCode::kSyntaxError);
            }
            // Returns without touching `path_`, so the next header continues from the level before
            // the common command.
            unit->common = true;
            unit->header = {ReadWord(ScpiCode::kMnemonicTooLong)};
            return;
        }
        std::vector<std::string> words;
        if (Peek() == ':') {
            ++at_;
        } else {
            // In "TIM:SCAL 1;POS 0" the first header leaves {TIM} in `path_`, so the second
            // becomes {TIM, POS}. With ":POS" it would be {POS}.
            words = path_;
        }
        while (true) {
            if (!IsAlpha(Peek())) {
                Fail(ScpiCode::kSyntaxError);
            }
            words.push_back(ReadWord(ScpiCode::kMnemonicTooLong));
            if (Peek() != ':') {
                break;
            }
            ++at_;
        }
        unit->header = words;
        // The last word names the command itself; the level is what stands above it.
        words.pop_back();
        path_ = words;
    }

    ScpiArgument ReadArgument() {
        char c = Peek();
        if (c == '"' || c == '\'') {
            return ReadString(c);
        }
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
            return ReadNumber();
        }
        if (IsAlpha(c)) {
            ScpiArgument word;
            word.kind = ScpiArgumentKind::Word;
            word.text = ReadWord(ScpiCode::kCharacterDataTooLong);
            return word;
        }
        // Blocks and #H/#Q/#B numbers: no command takes them.
        Fail(c == '#' ? ScpiCode::kDataTypeError : ScpiCode::kSyntaxError);
    }

    ScpiArgument ReadString(char quote) {
        ScpiArgument string;
        string.kind = ScpiArgumentKind::String;
        ++at_;
        while (true) {
            if (AtEnd()) {
                Fail(ScpiCode::kInvalidStringData);
            }
            char c = line_[at_++];
            if (c == quote) {
                // A doubled quote stands for one: 'it''s' gives it's. The other kind of quote, ','
                // and ';' are ordinary characters inside the string.
                if (Peek() != quote) {
                    return string;
                }
                ++at_;
            }
            string.text += c;
        }
    }

    std::size_t SkipDigits() {
        std::size_t start = at_;
        while (IsDigit(Peek())) {
            ++at_;
        }
        return at_ - start;
    }

    ScpiArgument ReadNumber() {
        std::size_t start = at_;
        if (Peek() == '+' || Peek() == '-') {
            ++at_;
        }
        std::size_t digits = SkipDigits();
        if (Peek() == '.') {
            ++at_;
            digits += SkipDigits();
        }
        // Digits on either side of the point are enough: ".5" and "5." pass, "." and "+" do not.
        if (digits == 0) {
            Fail(ScpiCode::kNumericDataError);
        }
        // An E starts an exponent only when digits follow; otherwise it is
        // the start of a unit such as "EXV".
        if (Peek() == 'E' || Peek() == 'e') {
            // Remembers the E so it can be given back: "2E3V" is 2000 with unit V, while in "5EXV"
            // the position returns to the E and the unit is read as "EXV".
            std::size_t mark = at_++;
            if (Peek() == '+' || Peek() == '-') {
                ++at_;
            }
            if (SkipDigits() == 0) {
                at_ = mark;
            }
        }
        ScpiArgument number;
        number.kind = ScpiArgumentKind::Number;
        number.text = line_.substr(start, at_ - start);
        number.number = ToDouble(number.text);
        // White space may stand between number and unit. `text` was taken before this, so it holds
        // neither.
        SkipSpace();
        if (IsAlpha(Peek())) {
            std::size_t unitStart = at_;
            while (IsAlpha(Peek())) {
                ++at_;
            }
            ScpiUnit unit;
            if (!ParseScpiUnit(line_.substr(unitStart, at_ - unitStart), &unit)) {
                // Fail reports the start of the unit, not its end.
                at_ = unitStart;
                Fail(ScpiCode::kInvalidSuffix);
            }
            number.number *= unit.multiplier;
            number.unit = unit.name;
        }
        return number;
    }

    // from_chars, not strtod: the window's locale may write decimal commas.
    double ToDouble(const std::string& text) const {
        const char* first = text.data();
        // from_chars takes a leading '-' but not a '+'.
        if (*first == '+') {
            ++first;
        }
        double value = 0;
        auto [end, status] = std::from_chars(first, text.data() + text.size(), value);
        // "1E999" does not fit a double and ends here. The detail of both errors is the number's
        // text, as `at_` is already past it.
        if (status == std::errc::result_out_of_range) {
            throw ScpiError(ScpiCode::kExponentTooLarge, text);
        }
        // Text left over after the value is an error too, so a number is never accepted in part.
        if (status != std::errc() || end != text.data() + text.size()) {
            throw ScpiError(ScpiCode::kNumericDataError, text);
        }
        return value;
    }

    const std::string& line_;
    std::size_t at_ = 0;
    // Empty, meaning the root, at the start of each line, as each line has a reader of its own.
    std::vector<std::string> path_;
};

}  // namespace

ScpiProgramMessage ParseScpiMessage(const std::string& line) {
    return MessageReader(line).Read();
}
