// The instrument's state as the control socket's `state` command reports it.
#ifndef VANTOR_SIM_STATE_REPORT_H
#define VANTOR_SIM_STATE_REPORT_H

#include <nlohmann/json.hpp>

#include "instrument.h"

namespace vantor_sim::detail {

nlohmann::json stateReport(const Instrument::Snapshot& snapshot);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_STATE_REPORT_H
