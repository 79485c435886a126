/*
 * Averages successive sweeps sample by sample; Add overwrites the caller's sweep with the running
 * average. The first sweep after a Reset, or one whose input lengths differ, restarts it and
 * passes through unchanged.
 */
#include "sweepAverager.h"

#include <cmath>
#include <cstddef>

void SweepAverager::SetDepth(int depth) {
    depth_ = depth < 1 ? 1 : depth;
    Reset();
}

void SweepAverager::Reset() {
    count_ = 0;
    for (std::vector<double>& input : average_)
        input.clear();
}

bool SweepAverager::SameShape(const Sweep& sweep) const {
    for (std::size_t c = 0; c < sweep.size(); ++c) {
        if (sweep[c].size() != average_[c].size())
            return false;
    }
    return true;
}

void SweepAverager::Add(Sweep& sweep) {
    if (count_ == 0 || !SameShape(sweep)) {
        average_ = sweep;
        count_ = 1;
        return;
    }
    ++count_;
    // A plain mean up to depth_, then an exponential one: at depth 4, sweeps two to four weigh
    // 1/2, 1/3 and 1/4, later ones 2/5.
    const double weight = count_ <= depth_ ? 1.0 / static_cast<double>(count_) : 2.0 / (depth_ + 1.0);
    for (std::size_t c = 0; c < sweep.size(); ++c) {
        std::vector<double>& average = average_[c];
        std::vector<double>& volts = sweep[c];
        for (std::size_t i = 0; i < volts.size(); ++i) {
            const double v = volts[i];
            // A non-finite average is replaced outright, since no weighting could bring it back; a
            // non-finite sample leaves a finite average alone.
            if (!std::isfinite(average[i]))
                average[i] = v;
            else if (std::isfinite(v))
                average[i] += (v - average[i]) * weight;
            volts[i] = average[i];
        }
    }
}
