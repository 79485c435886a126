/*
 * Turns a gate into a range of sample indices and copies that range out of a sweep. Positions are
 * worked out as fractional indices, then rounded inward and held to the sweep. A gate that lets
 * nothing through leaves GatedRange at its empty default, which CopyGated turns into an empty
 * vector.
 */
#include "sweepGate.h"

#include <wx/choice.h>

#include <algorithm>
#include <cmath>

const char* const kGateLabels[3] = {"Whole sweep", "Part on screen", "Between time cursors"};

GatedRange GateSamples(MeasureGate gate, std::size_t n, double intervalS, const SweepSpan& shown,
                       const TraceCursors& cursors) {
    GatedRange range;
    if (n == 0)
        return range;
    const double last = static_cast<double>(n - 1);
    double from = 0.0, to = last;
    if (gate == MeasureGate::Screen) {
        from = shown.begin * last;
        to = shown.end * last;
    } else if (gate == MeasureGate::Cursors) {
        if (!cursors.on || !(intervalS > 0))
            return range;
        // Five samples 1 s apart give 0.8 positions per second, so cursors at 4 s and 1 s span 0.8
        // to 3.2 and let through samples 1 to 3.
        const double perSecond = last / (intervalS * static_cast<double>(n));
        from = std::min(cursors.seconds[0], cursors.seconds[1]) * perSecond;
        to = std::max(cursors.seconds[0], cursors.seconds[1]) * perSecond;
    }
    // The samples inside the gate, a sample on its edge (to rounding) included.
    constexpr double kEdge = 1e-9;
    from = std::max(0.0, std::ceil(from - kEdge));
    to = std::min(last, std::floor(to + kEdge));
    // True for cursors between two neighbouring samples; it also keeps a negative `to` from the
    // unsigned cast.
    if (from > to)
        return range;
    range.first = static_cast<std::size_t>(from);
    range.last = static_cast<std::size_t>(to);
    return range;
}

GatedRange GateOnCanvas(MeasureGate gate, std::size_t n, double intervalS, const VantorGraphGL& canvas) {
    return GateSamples(gate, n, intervalS, canvas.VisibleSpan(), canvas.ClampedCursors());
}

void CopyGated(const std::vector<double>& volts, GatedRange range, std::vector<double>& into) {
    into.clear();
    // A range reaching past this sweep copies nothing.
    if (range.Empty() || range.last >= volts.size())
        return;
    into.assign(volts.begin() + static_cast<std::ptrdiff_t>(range.first),
                volts.begin() + static_cast<std::ptrdiff_t>(range.last) + 1);
}

wxChoice* NewGateChoice(wxWindow* parent) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const char* label : kGateLabels)
        choice->Append(label);
    choice->SetSelection(static_cast<int>(MeasureGate::Sweep));
    return choice;
}
