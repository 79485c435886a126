#include "decodeSource.h"

#include "references/referenceLayer.h"

CompleteSweep SweepOfReference(const Reference& reference) {
    CompleteSweep sweep;
    for (const ReferenceInput& input : reference.inputs) {
        if (input.input < 1 || input.input > 4)
            continue;
        sweep.volts[input.input - 1] = input.volts;
        // The inputs of one reference were taken together.
        sweep.timing.intervalUs = input.intervalSeconds * 1e6;
    }
    return sweep;
}
