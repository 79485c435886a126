// What a command's handler is given: the header's numeric suffixes, the
// arguments read into what the command takes (refused with the standard
// error otherwise), and the way to answer, report, or start an operation
// that *OPC?, *OPC and *WAI wait for.
#ifndef VANTOR_SCPI_CALL_H
#define VANTOR_SCPI_CALL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scpiProgramMessage.h"

class ScpiSession;

/// What MINimum, MAXimum and DEFault stand for in a numeric argument.
struct ScpiNumberRange {
    double minimum;
    double maximum;
    double byDefault;
};

/// An operation a command started and the program finishes later (a single
/// sweep). Copies share it; Finish is for the GUI thread, once is enough,
/// and is harmless after the client has gone. The program finishes every
/// operation it begins, a failed one too (after reporting its error), or the
/// client's *OPC? never answers.
class ScpiOperation {
public:
    ScpiOperation() = default;
    void Finish();
    /// Queues the error that ended it in the client's queue, then finishes it.
    void Fail(int code, const std::string& detail = "");

private:
    friend class ScpiSession;
    ScpiOperation(std::weak_ptr<ScpiSession*> session, unsigned long id) : session_(session), id_(id) {}
    std::weak_ptr<ScpiSession*> session_;
    unsigned long id_ = 0;
};

class ScpiCall {
public:
    ScpiCall(ScpiSession& session, const ScpiProgramUnit& unit, std::vector<int> suffixes);

    /// The header's numeric suffixes in the pattern's order, 1 for any left out.
    int Suffix(std::size_t index) const;
    std::size_t argumentCount() const { return unit_.arguments.size(); }
    const ScpiArgument& Argument(std::size_t index) const;

    /// A number without a unit or in `unit` ("V", "HZ", "S"; "" for none):
    /// -104 for another kind of argument, -131 for another unit.
    double Number(std::size_t index, const std::string& unit) const;
    /// The same, also taking MIN, MAX and DEF in their long or short forms.
    double Number(std::size_t index, const std::string& unit, const ScpiNumberRange& range) const;
    /// ON, OFF, or a number that rounds to zero (OFF) or not (ON).
    bool Boolean(std::size_t index) const;
    /// The index of the first pattern ("NORMal", "CHANnel#") the word
    /// matches, with its suffix in `suffix` (may be null); -224 for none.
    std::size_t Choice(std::size_t index, const std::vector<std::string>& patterns,
                       int* suffix = nullptr) const;
    /// A quoted string's contents.
    std::string String(std::size_t index) const;

    /// This command's answer, already formatted (see scpiResponse.h).
    void Respond(const std::string& text);
    /// Queues an error and carries on, as when a value is clamped (-222).
    void ReportError(int code, const std::string& detail = "");
    /// Starts an operation that *OPC?, *OPC and *WAI wait for.
    ScpiOperation BeginOperation();

    bool responded() const { return responded_; }
    const std::string& response() const { return response_; }

private:
    ScpiSession& session_;
    const ScpiProgramUnit& unit_;
    std::vector<int> suffixes_;
    std::string response_;
    bool responded_ = false;
};

#endif  // VANTOR_SCPI_CALL_H
