/*
 * Walks the trigger source in chunks of converted points and returns the sweep's start time once a
 * crossing fires or the wait runs out. The point number, armed state and previous voltage persist
 * between calls, so advance can be called again with a later time and continues where it stopped.
 */
#include "triggerSearch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "instrumentLimits.h"

namespace vantor_sim::detail {

TriggerSearch::TriggerSearch(const TriggerSettings& settings, double requestTime, double interval,
                             int samples, const GaussianStream& noise)
    : settings_(settings),
      armTime_(requestTime + settings.delayUs * 1e-6),
      giveUpTime_(armTime_ + std::max(kMinAutoTriggerWaitS, samples * interval)),
      interval_(interval),
      noise_(noise) {}

std::optional<double> TriggerSearch::advance(const SignalPath& path, double until) {
    constexpr int kChunk = 256;
    std::array<double, kChunk> volts{};
    const double limit = std::min(until, giveUpTime_);
    while (pointTime(nextPoint_) <= limit) {
        // Counts the points up to and including limit: if the next point lies 2.5 intervals before
        // it, floor gives 2 and the result is 3. The chunk cap is applied while the count is still
        // a double, so a huge one cannot overflow the int.
        const double due = std::floor((limit - pointTime(nextPoint_)) / interval_) + 1.0;
        const int count = static_cast<int>(std::min<double>(kChunk, due));
        path.capture(settings_.source - 1, armTime_, interval_, nextPoint_, count, noise_, volts.data());
        for (int i = 0; i < count; ++i) {
            const double t = pointTime(nextPoint_);
            ++nextPoint_;
            if (const std::optional<double> crossing = examine(volts[i], t)) {
                decidedAt_ = t;
                return *crossing - settings_.delayUs * 1e-6;
            }
        }
    }
    if (until >= giveUpTime_) {
        decidedAt_ = giveUpTime_;
        gaveUp_ = true;
        return giveUpTime_;
    }
    return std::nullopt;
}

std::optional<double> TriggerSearch::examine(double volts, double t) {
    const bool rising = settings_.edge == RISING_EDGE;
    const double level = settings_.level;
    std::optional<double> crossing;
    const bool reached = rising ? volts >= level : volts <= level;
    // Firing is tested before arming, so a point can fire only if an earlier one armed the
    // trigger. With level 1.0, previous_ 0.8 and volts 1.2, the crossing lies half an interval
    // before t.
    if (armed_ && reached) {
        // previous_ lies strictly on the far side of the level, so the division is safe.
        crossing = t - interval_ + interval_ * (level - previous_) / (volts - previous_);
    }
    const double armLevel = rising ? level - kTriggerHysteresisVolts : level + kTriggerHysteresisVolts;
    if (rising ? volts <= armLevel : volts >= armLevel) {
        armed_ = true;
    }
    previous_ = volts;
    return crossing;
}

}  // namespace vantor_sim::detail
