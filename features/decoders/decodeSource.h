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

#endif  // VANTOR_DECODE_SOURCE_H
