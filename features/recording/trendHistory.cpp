#include "trendHistory.h"

#include <algorithm>

TrendHistory::TrendHistory(std::size_t capacity) : capacity(std::max<std::size_t>(capacity, 2)) {}

void TrendHistory::Reset(std::size_t readings) {
    series.assign(readings, {});
    stride = 1;
    skipped = 0;
}

void TrendHistory::Add(double hours, const std::vector<std::optional<double>>& values) {
    if (++skipped < stride)
        return;
    skipped = 0;
    bool full = false;
    for (std::size_t r = 0; r < series.size() && r < values.size(); ++r) {
        if (!values[r])
            continue;
        series[r].push_back({hours, *values[r]});
        full = full || series[r].size() >= capacity;
    }
    if (full)
        Thin();
}

void TrendHistory::Thin() {
    for (std::vector<TrendPoint>& points : series) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < points.size(); i += 2)
            points[kept++] = points[i];
        points.resize(kept);
    }
    stride *= 2;
}
