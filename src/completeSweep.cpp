#include "completeSweep.h"

#include "VantorGraph.h"

void CompleteSweep::TakeFrom(VantorGraphGL& canvas, const SweepTiming& sweepTiming) {
    // The vectors keep their capacity from sweep to sweep: no allocation once
    // the sweep length settles.
    for (int c = 0; c < 4; ++c)
        canvas.newTraceData[c].copy_volts(volts[c]);
    timing = sweepTiming;
}
