/*
 * Does arithmetic on units held as whole powers of volts, amperes and seconds, and converts them
 * to and from their printed names. An unknown operand makes the result unknown, and a combination
 * without a name prints as "?". Reading a name searches for the unit that prints as it, so the two
 * directions cannot drift apart.
 */
#include "mathUnits.h"

namespace {

/// The name of volts and amperes to these powers, or null.
const char* ElectricalName(int volts, int amperes) {
    struct Named {
        int volts, amperes;
        const char* name;
    };
    static const Named kNames[] = {
        {0, 0, ""}, {1, 0, "V"}, {0, 1, "A"}, {1, 1, "W"}, {1, -1, "Ω"}, {2, 0, "V²"}, {0, 2, "A²"},
    };
    for (const Named& n : kNames)
        if (n.volts == volts && n.amperes == amperes)
            return n.name;
    return nullptr;
}

const char* SecondsPower(int power) {
    switch (power) {
        case 1:
            return "s";
        case 2:
            return "s²";
        case 3:
            return "s³";
        default:
            return nullptr;
    }
}

}  // namespace

bool MathUnit::operator==(const MathUnit& other) const {
    // Two unknown units compare equal, whatever powers they hold.
    if (!known || !other.known)
        return known == other.known;
    return volts == other.volts && amperes == other.amperes && seconds == other.seconds;
}

MathUnit MathUnit::operator*(const MathUnit& other) const {
    if (!known || !other.known)
        return Unknown();
    // Two probes' volts multiplied are a power: one of them carries a current
    // probe's or a shunt's reading.
    if (*this == Volt() && other == Volt())
        return {1, 1, 0, true};
    return {volts + other.volts, amperes + other.amperes, seconds + other.seconds, true};
}

MathUnit MathUnit::operator/(const MathUnit& other) const {
    if (!known || !other.known)
        return Unknown();
    return {volts - other.volts, amperes - other.amperes, seconds - other.seconds, true};
}

MathUnit MathUnit::Power(int exponent) const {
    if (!known)
        return Unknown();
    return {volts * exponent, amperes * exponent, seconds * exponent, true};
}

MathUnit MathUnit::SquareRoot() const {
    // Powers are whole numbers, so an odd one has no root here: V² gives V, but W, which is V to 1
    // and A to 1, gives unknown.
    if (!known || volts % 2 != 0 || amperes % 2 != 0 || seconds % 2 != 0)
        return Unknown();
    return {volts / 2, amperes / 2, seconds / 2, true};
}

std::string MathUnitName(const MathUnit& unit) {
    if (!unit.known)
        return "?";
    const char* electrical = ElectricalName(unit.volts, unit.amperes);
    if (electrical == nullptr)
        return "?";
    const std::string base = electrical;
    if (unit.seconds == 0)
        return base;
    // Only a bare inverse second is Hz; with a volt in front it prints as "V/s", and the inverse
    // square prints as "1/s²".
    if (base.empty() && unit.seconds == -1)
        return "Hz";
    const char* time = SecondsPower(unit.seconds > 0 ? unit.seconds : -unit.seconds);
    if (time == nullptr)
        return "?";
    if (unit.seconds > 0)
        return base.empty() ? time : base + "·" + time;
    return (base.empty() ? "1" : base) + "/" + time;
}

std::optional<MathUnit> MathUnitFromName(const std::string& name) {
    // Must come first: many combinations in the search print as "?", and the first of them would
    // be returned as a known unit.
    if (name == "?")
        return std::nullopt;
    // The bounds cover every power that has a name: up to 2 for volts and amperes, up to 3 either
    // way for seconds. An empty name finds the unit with all powers zero.
    for (int v = -2; v <= 2; ++v)
        for (int a = -2; a <= 2; ++a)
            for (int s = -3; s <= 3; ++s) {
                const MathUnit unit{v, a, s, true};
                if (MathUnitName(unit) == name)
                    return unit;
            }
    return std::nullopt;
}
