// A sweep as the content of a sigrok session: each input's volts, and the
// logic levels read from those same samples, so that a tool decoding the
// logic channels sees what the analog ones hold.
#ifndef VANTOR_SWEEP_SESSION_H
#define VANTOR_SWEEP_SESSION_H

#include <array>
#include <optional>
#include <vector>

#include "schmittTrigger.h"
#include "sigrokSession.h"

/// Every input in `inputsOn` (bit 0 for input 1) that the sweep holds
/// samples of, as analog channel "Ch<n>"; with `logicThresholds`, each of
/// them also as logic channel "L<n>", thresholded from the samples as the
/// file stores them.
SessionContent SessionOfSweep(const std::array<std::vector<double>, 4>& volts, double intervalS,
                              unsigned inputsOn,
                              const std::optional<std::array<Thresholds, 4>>& logicThresholds);
/// `samples` thresholded as the file stores them, as a logic channel of that name.
void AddLogicChannel(SessionContent* content, const std::string& name, const std::vector<double>& samples,
                     Thresholds thresholds);

#endif  // VANTOR_SWEEP_SESSION_H
