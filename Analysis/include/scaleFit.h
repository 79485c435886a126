// The automatic scale of a trace that has no instrument gain to follow.
#ifndef VANTOR_SCALE_FIT_H
#define VANTOR_SCALE_FIT_H

#include <vector>

struct ScaleFit {
    /// From the 1-2-5 sequence (…, 0.1, 0.2, 0.5, 1, 2, 5, 10, …).
    double perDivision = 1.0;
    /// The value at the graticule's centre line: the middle of the samples' span.
    double centre = 0.0;
};

/// The smallest step of the 1-2-5 sequence that shows every finite sample
/// within `divisions` divisions about the centre; false when no sample is
/// finite. A flat trace gets the step that shows its level within its
/// divisions from zero, or 1 at zero.
bool FitScale(const std::vector<double>& samples, int divisions, ScaleFit* fit);

/// The smallest step of the 1-2-5 sequence at or above `value` (> 0).
double OneTwoFiveAtLeast(double value);

#endif  // VANTOR_SCALE_FIT_H
