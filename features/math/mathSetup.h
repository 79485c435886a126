// The math traces in a setup: the key "windows.math".
#ifndef VANTOR_MATH_SETUP_H
#define VANTOR_MATH_SETUP_H

#include <array>
#include <optional>
#include <string>

#include "mathExpression.h"
#include "setupFile.h"

struct SetupMathTrace {
    std::optional<bool> on;
    /// Compiles, with the traces before it, and reads no trace in a cycle.
    std::optional<std::string> expression;
    std::optional<std::string> name;
    std::optional<std::string> colour;  ///< "#rrggbb"
    std::optional<std::string> unit;    ///< empty: the expression's own
    std::optional<double> perDivision;
    std::optional<double> offset;  ///< the value at the graticule's centre line
};

struct SetupMath {
    std::optional<bool> open;
    std::optional<std::array<SetupMathTrace, kMathTraces>> traces;
    /// The X-Y display's picks of a math trace, 1 for M1; the trace is on.
    std::optional<int> xAxis, yAxis;
};

extern const SetupSectionOf<SetupMath> kMathSection;

#endif  // VANTOR_MATH_SETUP_H
