// The unit of a math trace's value, as powers of volts, amperes and seconds,
// and its name as the window shows it.
#ifndef VANTOR_MATH_UNITS_H
#define VANTOR_MATH_UNITS_H

#include <optional>
#include <string>

struct MathUnit {
    int volts = 0;
    int amperes = 0;
    int seconds = 0;
    /// False when the expression gives no unit a name can say (sin of a
    /// voltage, a sum of volts and seconds).
    bool known = true;

    static MathUnit Volt() { return {1, 0, 0, true}; }
    static MathUnit Ohm() { return {1, -1, 0, true}; }
    static MathUnit Second() { return {0, 0, 1, true}; }
    static MathUnit None() { return {}; }
    static MathUnit Unknown() { return {0, 0, 0, false}; }

    bool operator==(const MathUnit& other) const;
    bool operator!=(const MathUnit& other) const { return !(*this == other); }
    MathUnit operator*(const MathUnit& other) const;
    MathUnit operator/(const MathUnit& other) const;
    /// The unit to the whole power `exponent`.
    MathUnit Power(int exponent) const;
    /// The square root's unit; unknown unless every power is even.
    MathUnit SquareRoot() const;
};

/// "V", "A", "W", "Ω", "V/s", "V·s", "W·s", "Hz", "s", "" for a plain
/// number, and "?" for a unit without a name here.
std::string MathUnitName(const MathUnit& unit);

/// The unit `MathUnitName` gives that name, if any: a unit the user typed
/// for a trace that another reads.
std::optional<MathUnit> MathUnitFromName(const std::string& name);

#endif  // VANTOR_MATH_UNITS_H
