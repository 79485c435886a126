/*
 * Reads a stored reference by going through its inputs, for the numbered channels or for one math
 * trace.
 */
#include "decodeSource.h"

#include "references/referenceLayer.h"

CompleteSweep SweepOfReference(const Reference& reference) {
    CompleteSweep sweep;
    for (const ReferenceInput& input : reference.inputs) {
        // The traces of one reference were taken together.
        sweep.timing.intervalUs = input.intervalSeconds * 1e6;
        // Input 1 goes to index 0; numbers outside 1 to 4 have no slot.
        if (input.input >= 1 && input.input <= 4)
            sweep.volts[input.input - 1] = input.volts;
    }
    return sweep;
}

std::vector<double> MathOfReference(const Reference& reference, int trace) {
    for (const ReferenceInput& input : reference.inputs) {
        // `math` counts from one, `trace` from zero.
        if (input.math == trace + 1)
            return input.volts;
    }
    return {};
}
