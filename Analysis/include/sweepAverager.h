// The running average of the last N sweeps of the four inputs, for a display
// that pulls a repeating signal out of its noise.
#ifndef VANTOR_SWEEP_AVERAGER_H
#define VANTOR_SWEEP_AVERAGER_H

#include <array>
#include <vector>

/// The plain mean of the first N sweeps, then an exponential average whose
/// weight, 2 / (N + 1), leaves the noise just where the mean of N left it: a
/// noise of σ stays at σ / √N however long the average runs.
class SweepAverager {
public:
    /// Each input's volts, index 0 for input 1; empty for an input not swept.
    using Sweep = std::array<std::vector<double>, 4>;

    explicit SweepAverager(int depth = 1) : depth_(depth < 1 ? 1 : depth) {}

    /// Averages over `depth` sweeps (1 or more) from now on, starting afresh.
    void SetDepth(int depth);
    int Depth() const { return depth_; }
    /// Forgets every sweep.
    void Reset();
    /// Sweeps in the average since it last started.
    long Count() const { return count_; }

    /// Adds `sweep` to the average and replaces it by the average. A sweep
    /// whose inputs or lengths differ from those averaged so far starts the
    /// average again. A sample that is no number is left out: the average
    /// keeps its value there (or takes the first number that comes).
    void Add(Sweep& sweep);

private:
    bool SameShape(const Sweep& sweep) const;

    int depth_;
    long count_ = 0;
    Sweep average_;
};

#endif  // VANTOR_SWEEP_AVERAGER_H
