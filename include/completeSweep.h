// The last complete sweep, copied once from the canvas's lists as it ends, for
// everything that reads whole sweeps: the analysis windows and what they stand
// on.
#ifndef VANTOR_COMPLETE_SWEEP_H
#define VANTOR_COMPLETE_SWEEP_H

#include <array>
#include <vector>

#include "dataManager.h"

class VantorGraphGL;

struct CompleteSweep {
    /// Each input's volts, index 0 for input 1; empty for an input the sweep did not take.
    std::array<std::vector<double>, 4> volts;
    /// How the sweep was taken; an interval of 0 before any sweep.
    SweepTiming timing;

    double IntervalS() const { return timing.intervalUs * 1e-6; }
    /// Copies the canvas's new lists, each under its lock. Called as a sweep
    /// ends and before the next request, while they hold just that sweep.
    void TakeFrom(VantorGraphGL& canvas, const SweepTiming& sweepTiming);
};

#endif  // VANTOR_COMPLETE_SWEEP_H
