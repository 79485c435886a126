// What the decoders read: the live sweeps, or a reference trace (Ref A or
// Ref B, which may hold a sigrok session or CSV loaded from a file), as
// PulseView decodes a loaded session.
#ifndef VANTOR_DECODE_SOURCE_H
#define VANTOR_DECODE_SOURCE_H

#include "completeSweep.h"

struct Reference;

enum class DecodeSource { Live, RefA, RefB };

/// The reference as a sweep: each of its inputs' samples, at its interval;
/// no samples and no interval for an empty reference.
CompleteSweep SweepOfReference(const Reference& reference);
/// The samples of the reference's math trace `trace` (0 for M1); empty when
/// it holds none.
std::vector<double> MathOfReference(const Reference& reference, int trace);

#endif  // VANTOR_DECODE_SOURCE_H
