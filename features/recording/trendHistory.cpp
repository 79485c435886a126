/*
 * Thins by row number instead of by position in each series, so series with missing values still
 * keep the same rows as the others.
 */
#include "trendHistory.h"

#include <algorithm>

TrendHistory::TrendHistory(std::size_t capacity) : capacity(std::max<std::size_t>(capacity, 2)) {}

void TrendHistory::Reset(std::size_t readings) {
    series.assign(readings, {});
    stride = 1;
    rows = 0;
}

void TrendHistory::Add(double hours, const std::vector<std::optional<double>>& values) {
    // Rows at multiples of the stride only, so that the points kept stay
    // evenly spaced through every thinning.
    const std::size_t row = rows++;
    if (row % stride != 0)
        return;
    bool full = false;
    for (std::size_t r = 0; r < series.size() && r < values.size(); ++r) {
        if (!values[r])
            continue;
        series[r].push_back({hours, *values[r], row});
        full = full || series[r].size() >= capacity;
    }
    if (full)
        Thin();
}

// With a capacity of 4, rows 0 to 3 shrink to 0 and 2, and the stride becomes 2. Rows 4 and 6 fill
// it again, leaving 0 and 4.
void TrendHistory::Thin() {
    for (std::vector<TrendPoint>& points : series) {
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [this](const TrendPoint& p) { return p.row % (2 * stride) != 0; }),
                     points.end());
    }
    // Doubled only after the loop, since the test above needs the old stride for every series.
    stride *= 2;
}
