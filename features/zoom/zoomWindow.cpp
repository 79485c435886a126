#include "zoomWindow.h"

#include <algorithm>

namespace {
/// Samples a division at the deepest zoom: enough to see the steps between them.
constexpr double kFewestPerDivision = 4.0;
}  // namespace

double ZoomWindow::MaxFactor(double samplesPerDiv) {
    return std::max(1.0, samplesPerDiv / kFewestPerDivision);
}

void ZoomWindow::ZoomAt(double position, double multiplier, double maxFactor) {
    const double length = std::clamp(span.Length() / multiplier, 1.0 / std::max(1.0, maxFactor), 1.0);
    if (length >= 1.0) {
        // Exactly the whole sweep, so that the picture is the unzoomed one.
        Reset();
        return;
    }
    const double anchor = (position - span.begin) / span.Length();
    span.begin = position - anchor * length;
    span.end = span.begin + length;
    MoveTo(span.begin);
}

void ZoomWindow::PanBy(double fraction) {
    MoveTo(span.begin + fraction * span.Length());
}

void ZoomWindow::MoveTo(double begin) {
    if (!Zoomed())
        return;
    const double length = span.Length();
    span.begin = std::clamp(begin, 0.0, 1.0 - length);
    span.end = std::min(1.0, span.begin + length);
}
