// The part of a sweep a zoomed canvas shows, and how the gestures move it:
// arithmetic only, kept inside the sweep.
#ifndef VANTOR_ZOOM_WINDOW_H
#define VANTOR_ZOOM_WINDOW_H

#include "VantorGraph.h"

class ZoomWindow {
public:
    /// The deepest zoom at `samplesPerDiv` samples a division at 1×: a
    /// division then holds a few samples; 1 before any sweep.
    static double MaxFactor(double samplesPerDiv);

    const SweepSpan& Span() const { return span; }
    double Factor() const { return 1.0 / span.Length(); }
    bool Zoomed() const { return !span.Whole(); }

    /// Multiplies the factor by `multiplier`, within 1 and `maxFactor`,
    /// keeping the sample at `position` where it is on the screen.
    void ZoomAt(double position, double multiplier, double maxFactor);
    /// Moves the span by `fraction` of its own length, later for a positive one.
    void PanBy(double fraction);
    /// Puts the span's start at `begin`, as far as the sweep allows.
    void MoveTo(double begin);
    /// Back to the whole sweep.
    void Reset() { span = SweepSpan{}; }

private:
    SweepSpan span;
};

#endif  // VANTOR_ZOOM_WINDOW_H
