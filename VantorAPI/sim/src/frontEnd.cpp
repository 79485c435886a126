/*
 * Precomputes the converter's window and step: gain 2 at level 1 spans -1.5 to 3.5 V.
 */
#include "frontEnd.h"

namespace vantor_sim::detail {

Digitiser::Digitiser(const InputSettings& input)
    : low_(input.level - kWindowHalfSpanVolts / input.gain),
      step_(2.0 * kWindowHalfSpanVolts / input.gain / kAdcCodes),
      stepsPerVolt_(1.0 / step_) {}

}  // namespace vantor_sim::detail
