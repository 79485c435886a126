// Analog samples to logic levels through two thresholds, the way a logic
// analyser's input with hysteresis reads a signal: noise near one threshold
// does not toggle the level.
#ifndef VANTOR_SCHMITT_TRIGGER_H
#define VANTOR_SCHMITT_TRIGGER_H

#include <cstdint>
#include <vector>

struct Thresholds {
    double lowV = 0.0;   ///< below this a high input reads low
    double highV = 0.0;  ///< above this a low input reads high
    bool operator==(const Thresholds& o) const { return lowV == o.lowV && highV == o.highV; }
};

/// The signal's own middle ±15 % of its span (its smallest to its largest
/// sample that is a number); zeros for a sweep with no number in it.
Thresholds MiddlePreset(const std::vector<double>& volts);
/// The input thresholds of a CMOS logic family at this supply (1.8, 3.3 or
/// 5 V): 30 % and 70 % of the supply, except 3.3 V, which reads TTL-compatible
/// levels (0.8 V and 2.0 V) as LVCMOS and LVTTL parts do.
Thresholds LogicFamilyPreset(double supplyV);

/// One byte per sample, 0 or 1. The first sample reads high when it is
/// nearer the high threshold; a sample that is no number keeps the level.
std::vector<uint8_t> SchmittTrigger(const std::vector<double>& volts, Thresholds thresholds);
/// Whether the levels ever change.
bool HasTransition(const std::vector<uint8_t>& levels);

#endif  // VANTOR_SCHMITT_TRIGGER_H
