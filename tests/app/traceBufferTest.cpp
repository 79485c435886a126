// The locked trace list shared by the acquisition thread and the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "VantorGraph.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

Pairs Contents(plotDataList& list) {
    list.listlock();
    Pairs pairs(list.begin_locked(), list.end_locked());
    list.listunlock();
    return pairs;
}

void Fill(plotDataList& list, int n, double y0 = 0.0) {
    for (int i = 0; i < n; ++i)
        list.emplace_back(i / double(n), y0 + i);
}

}  // namespace

TEST(TraceBuffer, PopFrontOnEmptyListLeavesItEmpty) {
    plotDataList list;
    list.pop_front();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0);

    list.emplace_back(0.5, 1.0);
    list.pop_front();
    list.pop_front();
    EXPECT_TRUE(list.empty());
}

TEST(TraceBuffer, SwapMovesPairsInOrderAndLeavesTheOtherEmpty) {
    plotDataList full;
    plotDataList empty;
    Fill(full, 5, 10.0);
    const Pairs before = Contents(full);

    full.listlock();
    empty.listlock();
    full.swap_locked(&empty);
    empty.listunlock();
    full.listunlock();

    EXPECT_TRUE(full.empty());
    EXPECT_EQ(Contents(empty), before);
}

TEST(TraceBuffer, SweepRotationCutsAFifthOfADivisionOffThePreviousSweep) {
    struct Case {
        int previous;  // pairs in the new list before the rotation
        int stale;     // pairs left in the old list before the rotation
        int sweep;     // samples of the sweep starting
        int perDiv;    // samples per time division
        int expectedOld;
        int expectedGap;
    };
    const Case cases[] = {
        {0, 0, 2400, 50, 0, 40},        // both empty stay empty
        {2400, 7, 2400, 50, 2360, 40},  // 1 channel: the stale remains go, the sweep loses its front
        {1200, 0, 1200, 50, 1180, 20},  // 2 channels
        {600, 5, 600, 50, 590, 10},     // 3 or 4 channels
        {19200, 0, 19200, 400, 18880, 320},
        {120, 0, 120, 10, 118, 2},  // 10 us/div with 4 channels
        {30, 0, 2400, 50, 0, 40},   // a gap longer than the list empties it and stops
        {40, 3, 2400, 50, 0, 40},
    };
    for (const Case& c : cases) {
        plotDataList old;
        plotDataList fresh;
        Fill(old, c.stale, -100.0);
        Fill(fresh, c.previous);
        const Pairs sweep = Contents(fresh);

        const int gap = RotateTraceLists(old, fresh, c.sweep, c.perDiv);

        SCOPED_TRACE(testing::Message() << "previous " << c.previous << ", sweep " << c.sweep << " at "
                                        << c.perDiv << " per division");
        EXPECT_EQ(gap, c.expectedGap);
        EXPECT_TRUE(fresh.empty());
        ASSERT_EQ(old.size(), c.expectedOld);
        EXPECT_EQ(Contents(old), Pairs(sweep.end() - c.expectedOld, sweep.end()));
    }
}

TEST(TraceBuffer, SelfLockingOperationsCountAndClear) {
    plotDataList list;
    Fill(list, 3);
    EXPECT_EQ(list.size(), 3);
    EXPECT_FALSE(list.empty());
    list.clear();
    EXPECT_EQ(list.size(), 0);
    list.listlock();
    EXPECT_TRUE(list.empty_locked());
    list.listunlock();
}

// The acquisition thread appends and trims while the GUI thread walks the
// lists and clears them; every walk must see a consistent list. Run under
// ThreadSanitizer this also proves the locking.
TEST(TraceBuffer, ConcurrentWriterReaderAndClearStayConsistent) {
    plotDataList fresh;
    plotDataList old;
    std::atomic<bool> done{false};
    constexpr int kSweep = 2400;
    constexpr int kSweeps = 40;

    std::thread writer([&] {
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            RotateTraceLists(old, fresh, kSweep, 50);
            for (int i = 0; i < kSweep; ++i) {
                fresh.emplace_back(i / double(kSweep - 1), sweep);
                old.pop_front();  // as the thread reads: the reader may have cleared the list
            }
        }
        done = true;
    });

    int walks = 0;
    bool consistent = true;
    while (!done && consistent) {
        for (plotDataList* list : {&fresh, &old}) {
            list->listlock();
            double lastX = -1.0;
            const double sweepOfList = list->empty_locked() ? 0.0 : list->begin_locked()->second;
            for (auto it = list->begin_locked(); it != list->end_locked(); ++it) {
                // x increases within a list, and a list holds a single sweep.
                consistent = consistent && it->first > lastX && it->second == sweepOfList;
                lastX = it->first;
            }
            list->listunlock();
        }
        if (++walks % 50 == 0) {
            fresh.clear();
            old.clear();
        }
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_LE(fresh.size(), kSweep);
    EXPECT_LE(old.size(), kSweep - 40);
}
