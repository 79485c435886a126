/*
 * Gives a command handler its view of one program unit: the numeric suffixes of its header, its
 * arguments converted to the type the handler asks for, and a place for the answer. The typed
 * accessors go through Argument, which checks the index, and report a wrong or missing argument by
 * throwing ScpiError, so a handler need not test its parameters first. A ScpiOperation can outlive
 * the command that began it, so it locks its link to the session on each use.
 */
#include "scpiCall.h"

#include <cmath>
#include <stdexcept>

#include "scpiError.h"
#include "scpiMnemonic.h"
#include "scpiSession.h"

void ScpiOperation::Finish() {
    // The lock gives nothing once the session's pointer has no owner left; finishing then has no
    // effect.
    if (auto session = session_.lock()) {
        (*session)->FinishOperation(id_);
    }
}

void ScpiOperation::Fail(int code, const std::string& detail) {
    // The error goes in before the operation ends: ending the last one resumes a waiting message,
    // whose commands may read the error queue.
    if (auto session = session_.lock()) {
        (*session)->ReportError(code, detail);
        (*session)->FinishOperation(id_);
    }
}

ScpiCall::ScpiCall(ScpiSession& session, const ScpiProgramUnit& unit, std::vector<int> suffixes)
    : session_(session), unit_(unit), suffixes_(std::move(suffixes)) {}

int ScpiCall::Suffix(std::size_t index) const {
    if (index >= suffixes_.size()) {
        // A logic_error, not a ScpiError: the index comes from the handler's own code, not from
        // what the client sent.
        throw std::logic_error("SCPI handler asked for a suffix its pattern does not have");
    }
    return suffixes_[index];
}

const ScpiArgument& ScpiCall::Argument(std::size_t index) const {
    if (index >= unit_.arguments.size()) {
        throw ScpiError(ScpiCode::kMissingParameter);
    }
    return unit_.arguments[index];
}

double ScpiCall::Number(std::size_t index, const std::string& unit) const {
    const ScpiArgument& argument = Argument(index);
    if (argument.kind != ScpiArgumentKind::Number) {
        throw ScpiError(ScpiCode::kDataTypeError, "a number is expected");
    }
    // A number without a unit passes whatever unit is asked for. The prefix is already in the
    // value, so "500mV" asked for in "V" gives 0.5.
    if (!argument.unit.empty() && argument.unit != ScpiUpper(unit)) {
        throw ScpiError(ScpiCode::kInvalidSuffix, argument.unit);
    }
    return argument.number;
}

double ScpiCall::Number(std::size_t index, const std::string& unit, const ScpiNumberRange& range) const {
    const ScpiArgument& argument = Argument(index);
    // Choice throws for any word but these, in short or long form; other kinds of argument go on
    // to the plain overload.
    if (argument.kind == ScpiArgumentKind::Word) {
        static const std::vector<std::string> kLimits = {"MINimum", "MAXimum", "DEFault"};
        switch (Choice(index, kLimits)) {
            case 0:
                return range.minimum;
            case 1:
                return range.maximum;
            default:
                return range.byDefault;
        }
    }
    return Number(index, unit);
}

bool ScpiCall::Boolean(std::size_t index) const {
    const ScpiArgument& argument = Argument(index);
    switch (argument.kind) {
        case ScpiArgumentKind::Number:
            // Rounded before the test, so 0.4 is off and 0.5 is on.
            return std::round(argument.number) != 0;
        case ScpiArgumentKind::Word:
            return Choice(index, {"ON", "OFF"}) == 0;
        default:
            throw ScpiError(ScpiCode::kDataTypeError, "ON or OFF is expected");
    }
}

std::size_t ScpiCall::Choice(std::size_t index, const std::vector<std::string>& patterns, int* suffix) const {
    const ScpiArgument& argument = Argument(index);
    if (argument.kind != ScpiArgumentKind::Word) {
        throw ScpiError(ScpiCode::kDataTypeError, "a word is expected");
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // The first matching pattern wins, so the order of `patterns` matters if two accept the
        // same word.
        if (ScpiMnemonic(patterns[i]).Matches(argument.text, suffix)) {
            return i;
        }
    }
    throw ScpiError(ScpiCode::kIllegalParameterValue, argument.text);
}

std::string ScpiCall::String(std::size_t index) const {
    const ScpiArgument& argument = Argument(index);
    if (argument.kind != ScpiArgumentKind::String) {
        throw ScpiError(ScpiCode::kDataTypeError, "a quoted string is expected");
    }
    return argument.text;
}

void ScpiCall::Respond(const std::string& text) {
    // A second answer replaces the first. The flag tells an empty answer from none.
    response_ = text;
    responded_ = true;
}

void ScpiCall::ReportError(int code, const std::string& detail) {
    session_.ReportError(code, detail);
}

ScpiOperation ScpiCall::BeginOperation() {
    return session_.BeginOperation();
}
