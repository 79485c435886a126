// What the analysis windows' own plots share: lengths given at 96 dots per
// inch in the canvas's device pixels, and the 1-2-5 steps of their grids.
#ifndef VANTOR_PLOT_AXIS_H
#define VANTOR_PLOT_AXIS_H

#include <cmath>

#include "screenScale.h"

/// A length given at 96 dpi, in device pixels.
inline double DeviceLength(double length) {
    return length * ScreenPpiX() * ScreenScaleFactor() / 96.0;
}

/// The smallest of 1, 2, 5 × 10^k at least `least`.
inline double RoundStep(double least) {
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= least * (1 - 1e-9))
            return m * decade;
    }
    return 10 * decade;
}

#endif  // VANTOR_PLOT_AXIS_H
