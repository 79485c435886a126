// A trace's line strip reduced to what its pixel columns can show.
#ifndef VANTOR_TRACE_DECIMATION_H
#define VANTOR_TRACE_DECIMATION_H

#include <vector>

/// Reduces a strip of x, y vertex pairs in device pixels, x never falling, to
/// the first, lowest, highest and last vertex of each pixel column (the lowest
/// and highest in the order they come), in place. A column of four vertices or
/// fewer keeps them all. Drawn as a line strip, the result lights the same
/// pixels as the whole strip with plain lines: within a column the strip runs
/// between its extremes, and the joins to the neighbouring columns are kept.
void ReduceToPixelColumns(std::vector<float>& strip);

/// Drops from a strip of x, y vertex pairs, x never falling, every vertex
/// left of `from` but the last and every one right of `to` but the first,
/// in place: the strip still crosses both edges as before, and what lies
/// wholly outside them is gone.
void KeepBetween(std::vector<float>& strip, float from, float to);

#endif  // VANTOR_TRACE_DECIMATION_H
