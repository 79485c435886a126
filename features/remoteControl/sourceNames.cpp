/*
 * Turns a command's source argument into a number and back, so that inputs and math traces share
 * one numbering; a number out of range ends in a ScpiError.
 */
#include "sourceNames.h"

#include "mathExpression.h"
#include "scpiCall.h"
#include "scpiError.h"

int SourceChannel(const ScpiCall& call, std::size_t index) {
    int n = 1;
    call.Choice(index, {"CHANnel#"}, &n);
    if (n < 1 || n > 4)
        throw ScpiError(ScpiCode::kIllegalParameterValue, "there are inputs 1 to 4");
    return n;
}

int WaveformSource(const ScpiCall& call, std::size_t index) {
    int n = 1;
    // Choice 0 is the input pattern, so past this block the match was MATH#.
    if (call.Choice(index, {"CHANnel#", "MATH#"}, &n) == 0) {
        if (n < 1 || n > 4)
            throw ScpiError(ScpiCode::kIllegalParameterValue, "there are inputs 1 to 4");
        return n;
    }
    if (n < 1 || n > kMathTraces)
        throw ScpiError(ScpiCode::kIllegalParameterValue, "there are math traces 1 to 4");
    // MATH1 becomes 5, which WaveformSourceName turns back into MATH1.
    return 4 + n;
}

std::string ChannelName(int n) {
    return "CHAN" + std::to_string(n);
}

std::string WaveformSourceName(int source) {
    return source > 4 ? "MATH" + std::to_string(source - 4) : ChannelName(source);
}
