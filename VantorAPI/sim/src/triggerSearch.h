// Decides where a triggered sweep starts.
#ifndef VANTOR_SIM_TRIGGER_SEARCH_H
#define VANTOR_SIM_TRIGGER_SEARCH_H

#include <cstdint>
#include <optional>

#include "VantorAPI_defs.h"
#include "gaussianStream.h"
#include "signalPath.h"

namespace vantor_sim::detail {

struct TriggerSettings {
    bool on = false;
    int source = 1;
    TriggerEdge edge = RISING_EDGE;
    double level = 0.0;
    double delayUs = 0.0;
};

/// A digital trigger: it examines the source input as converted, at the sweep's interval,
/// from one delay after the request. The first crossing of the level in the chosen direction
/// (after the signal has been beyond the level by the hysteresis the other way) fixes the
/// start one delay before the crossing, interpolated between the two samples around it, so
/// the crossing sits exactly `delay` into the sweep. With no crossing within max(100 ms, one
/// sweep) the sweep starts untriggered at the end of that wait.
class TriggerSearch {
public:
    TriggerSearch(const TriggerSettings& settings, double requestTime, double interval, int samples,
                  const GaussianStream& noise);

    /// Examines the source up to time `until`; the sweep's start once it is decided.
    std::optional<double> advance(const SignalPath& path, double until);
    /// When the last advance decided the start: the examined point that fired, or the give-up time.
    double decidedAt() const { return decidedAt_; }
    /// True once the search ended without a crossing.
    bool gaveUp() const { return gaveUp_; }
    double nextPointTime() const { return pointTime(nextPoint_); }

private:
    double pointTime(std::uint64_t point) const { return armTime_ + static_cast<double>(point) * interval_; }
    /// Feeds one examined point to the comparator; the crossing time if it fired.
    std::optional<double> examine(double volts, double t);

    TriggerSettings settings_;
    double armTime_;
    double giveUpTime_;
    double interval_;
    GaussianStream noise_;
    std::uint64_t nextPoint_ = 0;
    bool armed_ = false;
    double previous_ = 0.0;
    double decidedAt_ = 0.0;
    bool gaveUp_ = false;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_TRIGGER_SEARCH_H
