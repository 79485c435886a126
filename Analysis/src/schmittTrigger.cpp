/*
 * Turns a trace of volts into logic levels by two thresholds, taken from the trace's own range or
 * from a supply voltage, and tells whether the levels change.
 */
#include "schmittTrigger.h"

#include <algorithm>
#include <cmath>
#include <limits>

Thresholds MiddlePreset(const std::vector<double>& volts) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double v : volts) {
        if (std::isnan(v))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Still true when no value was a number. A trace from 0 to 4 V gives 2 ± 0.6, so 1.4 and 2.6
    // V.
    if (low > high)
        return {};
    const double middle = (low + high) / 2;
    const double half = 0.15 * (high - low);
    return {middle - half, middle + half};
}

Thresholds LogicFamilyPreset(double supplyV) {
    if (std::fabs(supplyV - 3.3) < 1e-9)
        return {0.8, 2.0};
    return {0.3 * supplyV, 0.7 * supplyV};
}

std::vector<uint8_t> SchmittTrigger(const std::vector<double>& volts, Thresholds thresholds) {
    std::vector<uint8_t> levels(volts.size());
    const double middle = (thresholds.lowV + thresholds.highV) / 2;
    bool high = false;
    bool known = false;
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double v = volts[i];
        // The first number has no level to hold, so the middle decides. Later, NaN and values
        // between the thresholds keep the level.
        if (!known && !std::isnan(v)) {
            high = v >= middle;
            known = true;
        } else if (high && v < thresholds.lowV) {
            high = false;
        } else if (!high && v > thresholds.highV) {
            high = true;
        }
        levels[i] = high ? 1 : 0;
    }
    return levels;
}

bool HasTransition(const std::vector<uint8_t>& levels) {
    return std::adjacent_find(levels.begin(), levels.end(), std::not_equal_to<>()) != levels.end();
}
