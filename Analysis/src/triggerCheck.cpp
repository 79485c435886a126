#include "triggerCheck.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

/// Positions computed from a delay and an interval land a hair off whole samples.
constexpr double kIndexSlack = 1e-6;

/// First and last sample index (inclusive) where a crossing counts.
std::pair<long, long> CrossingWindow(const TriggerCondition& c) {
    const long first = std::max(1L, static_cast<long>(std::ceil(c.position - c.tolerance - kIndexSlack)));
    const long last = static_cast<long>(std::floor(c.position + c.tolerance + kIndexSlack));
    return {first, last};
}

}  // namespace

int TriggerTolerance(int samplesPerDivision) {
    return std::max(2, samplesPerDivision / 10);
}

std::size_t SamplesToJudge(const TriggerCondition& condition) {
    const long last = CrossingWindow(condition).second;
    return last < 0 ? 0 : static_cast<std::size_t>(last) + 1;
}

TriggerVerdict JudgeTrigger(const std::vector<double>& volts, const TriggerCondition& condition) {
    if (condition.position < 1.0 - kIndexSlack)
        return TriggerVerdict::Undecided;
    const auto [first, last] = CrossingWindow(condition);
    // Distance beyond the level in the direction of the edge: a rising edge
    // goes from below (negative) to at or above (zero or more).
    const double sign = condition.rising ? 1.0 : -1.0;
    auto beyond = [&](std::size_t i) { return sign * (volts[i] - condition.level); };

    bool armed = false;
    double previous = std::nan("");  // the last sample that is a number
    const std::size_t end = std::min(volts.size(), static_cast<std::size_t>(std::max(last + 1, 0L)));
    for (std::size_t i = 0; i < end; ++i) {
        const double u = beyond(i);
        if (std::isnan(u))
            continue;
        if (armed && static_cast<long>(i) >= first && u >= 0 && previous < 0)
            return TriggerVerdict::Triggered;
        if (u <= -condition.hysteresis)
            armed = true;
        previous = u;
    }
    return volts.size() >= SamplesToJudge(condition) ? TriggerVerdict::Untriggered
                                                     : TriggerVerdict::Undecided;
}
