// The trend's history stays within its capacity however long the log, keeps
// its first and evenly spaced rows, and skips the readings a row lacks.
#include <gtest/gtest.h>

#include "recording/trendCanvas.h"
#include "recording/trendHistory.h"

TEST(TrendHistory, ALongLogIsThinnedEvenlyWithinItsCapacity) {
    TrendHistory history(8);
    history.Reset(2);
    for (int row = 0; row < 1000; ++row)
        history.Add(row, {double(row), row % 2 ? std::optional<double>() : std::optional<double>(-row)});
    const std::vector<TrendPoint>& all = history.Series(0);
    ASSERT_LE(all.size(), 8u);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all.front().hours, 0);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].hours - all[i - 1].hours, double(history.Stride())) << i;
    EXPECT_GT(all.back().hours, 1000 - 2.0 * history.Stride());
    for (const TrendPoint& p : history.Series(1))
        EXPECT_EQ(p.value, -p.hours) << "only the rows that had it";
}

TEST(TrendHistory, AutoScaleSpansEachSeriesAndKeepsASteadyOneFromFillingThePlot) {
    TrendHistory history;
    history.Reset(3);
    history.Add(0.5, {2.0, 7.0, std::nullopt});
    history.Add(1.0, {0.0, 7.01, std::nullopt});
    history.Add(1.5, {-1.0, 7.0, std::nullopt});
    const TrendScale scale = AutoScale(history);
    EXPECT_EQ(scale.firstHours, 0.5);
    EXPECT_EQ(scale.lastHours, 1.5);
    EXPECT_EQ(scale.ranges[0].low, -1.0);
    EXPECT_EQ(scale.ranges[0].high, 2.0);
    // A steady reading: 2 % of its size about its middle.
    EXPECT_DOUBLE_EQ(scale.ranges[1].high - scale.ranges[1].low, 0.02 * 7.01);
    EXPECT_DOUBLE_EQ(scale.ranges[1].low + scale.ranges[1].high, 14.01);
    EXPECT_FALSE(scale.ranges[2].any);
}
