/*
 * Centres a scale on the finite samples and rounds the size of a division up to 1, 2 or 5 times a
 * power of ten.
 */
#include "scaleFit.h"

#include <cmath>
#include <limits>

// Needs a positive, finite value. 7 starts at decade 1, where even 5 falls short, so the next
// decade answers 10.
double OneTwoFiveAtLeast(double value) {
    double decade = std::pow(10.0, std::floor(std::log10(value)));
    // A hair of slack, so that 0.2 computed as 0.20000000000000004 stays 0.2.
    const double wanted = value * (1.0 - 1e-12);
    for (;;) {
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade >= wanted)
                return step * decade;
        decade *= 10.0;
    }
}

bool FitScale(const std::vector<double>& samples, int divisions, ScaleFit* fit) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double v : samples) {
        if (!std::isfinite(v))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Still infinity against minus infinity when no sample was finite.
    if (low > high)
        return false;
    fit->centre = (low + high) / 2.0;
    const double span = high - low;
    if (span > 0)
        fit->perDivision = OneTwoFiveAtLeast(span / divisions);
    else if (fit->centre != 0)
        fit->perDivision = OneTwoFiveAtLeast(std::fabs(fit->centre) / divisions);
    else
        fit->perDivision = 1.0;
    return true;
}
