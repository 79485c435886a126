// Bytes as a socket delivers them (a line in pieces, several lines in one
// read, anything at all) turned into complete program messages.
#ifndef VANTOR_SCPI_INPUT_BUFFER_H
#define VANTOR_SCPI_INPUT_BUFFER_H

#include <cstddef>
#include <deque>
#include <string>

/// One message as received, its LF or CR LF removed.
struct ScpiInputLine {
    std::string text;
    /// The line ran past the bound: its bytes were dropped as they came and
    /// `text` is empty. The session answers it with -223.
    bool tooLong = false;
};

class ScpiInputBuffer {
public:
    /// Far more than any command needs; a client's runaway line is cut off
    /// here instead of growing the program's memory.
    static constexpr std::size_t kDefaultMaxLine = 64 * 1024;

    explicit ScpiInputBuffer(std::size_t maxLine = kDefaultMaxLine) : maxLine_(maxLine) {}

    void Append(const char* bytes, std::size_t length);

    /// Takes the oldest complete message; false when none is complete yet.
    bool Next(ScpiInputLine* line);

    /// Bytes held of the message not yet terminated (never above the bound).
    std::size_t pending() const { return partial_.size(); }

private:
    void EndLine();

    std::size_t maxLine_;
    std::string partial_;
    bool discarding_ = false;
    std::deque<ScpiInputLine> complete_;
};

#endif  // VANTOR_SCPI_INPUT_BUFFER_H
