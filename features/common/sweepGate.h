// The part of each sweep an analysis window reads: all of it, the part the
// canvas shows while zoomed, or the part between the two time cursors. The
// measurements and the spectrum windows offer the same gates.
#ifndef VANTOR_SWEEP_GATE_H
#define VANTOR_SWEEP_GATE_H

#include <cstddef>
#include <vector>

#include "VantorGraph.h"

class wxChoice;
class wxWindow;

enum class MeasureGate { Sweep, Screen, Cursors };

/// The gates as the windows offer them, in MeasureGate's order.
extern const char* const kGateLabels[3];

/// The samples [first, last] of a sweep of `n` samples a gate lets through;
/// none (first > last) for a sweep of none or the cursors' gate while they
/// are off. A time cursor at `seconds` from the graph's left edge is on the
/// sweep's position `seconds / (n × intervalS)`, as the canvas draws it.
struct GatedRange {
    std::size_t first = 1, last = 0;
    bool Empty() const { return first > last; }
    std::size_t Size() const { return Empty() ? 0 : last - first + 1; }
};
GatedRange GateSamples(MeasureGate gate, std::size_t n, double intervalS, const SweepSpan& shown,
                       const TraceCursors& cursors);
/// The gate's samples as `canvas` shows the sweep and its cursors now.
GatedRange GateOnCanvas(MeasureGate gate, std::size_t n, double intervalS, const VantorGraphGL& canvas);
/// The samples of `volts` inside `range` into `into`; none for an empty range.
void CopyGated(const std::vector<double>& volts, GatedRange range, std::vector<double>& into);

/// A choice of the gates, the whole sweep selected.
wxChoice* NewGateChoice(wxWindow* parent);

#endif  // VANTOR_SWEEP_GATE_H
