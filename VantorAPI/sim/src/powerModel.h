// What the instrument draws from the USB port.
#ifndef VANTOR_SIM_POWER_MODEL_H
#define VANTOR_SIM_POWER_MODEL_H

#include "VantorAPI_defs.h"
#include "configuration.h"

namespace vantor_sim::detail {

/// Watts drawn in `state` with `config` switched on; `deviate` is a unit normal deviate for
/// the reading's jitter. Stays under 2.5 W whatever is on.
double powerDraw(const Configuration& config, PowerState state, double deviate);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_POWER_MODEL_H
