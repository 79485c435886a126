// The control language: one command per line, one line of answer.
#ifndef VANTOR_SIM_CONTROL_COMMANDS_H
#define VANTOR_SIM_CONTROL_COMMANDS_H

#include <string>
#include <string_view>

#include "instrument.h"

namespace vantor_sim::detail {

/// Runs one command line (plug, unplug, replug S, sleep, wake, short, overcurrent, comm-error,
/// fw X.YY, pattern ..., dut ..., state) and answers "ok", "error: <why>" or, for state, one JSON object. A
/// line that is not exactly a known command changes nothing. The answer never holds a newline and never
/// echoes the line back.
std::string runControlCommand(Instrument& instrument, std::string_view line);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_CONTROL_COMMANDS_H
