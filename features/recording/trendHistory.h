// What the trend plot keeps of a long log: a bounded number of points per
// reading, thinned by half each time it fills, so that ten hours of sweeps
// take no more memory than a minute.
#ifndef VANTOR_TREND_HISTORY_H
#define VANTOR_TREND_HISTORY_H

#include <cstddef>
#include <optional>
#include <vector>

struct TrendPoint {
    double hours = 0.0;
    double value = 0.0;
    std::size_t row = 0;  ///< of the log, counted from 0
};

class TrendHistory {
public:
    /// At most `capacity` points per reading (at least 2).
    explicit TrendHistory(std::size_t capacity = 4096);

    /// Forgets everything; `readings` series from now on.
    void Reset(std::size_t readings);
    /// One row of the log at `hours` since its start; a missing value leaves
    /// its series alone.
    void Add(double hours, const std::vector<std::optional<double>>& values);

    std::size_t Readings() const { return series.size(); }
    const std::vector<TrendPoint>& Series(std::size_t reading) const { return series[reading]; }
    /// Rows taken for every point kept.
    std::size_t Stride() const { return stride; }

private:
    void Thin();

    std::size_t capacity;
    std::size_t stride = 1;
    std::size_t rows = 0;  ///< taken since the reset
    std::vector<std::vector<TrendPoint>> series;
};

#endif  // VANTOR_TREND_HISTORY_H
