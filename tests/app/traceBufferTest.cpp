// The locked trace list shared by the acquisition thread and the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <random>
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

// Front removals, appends, clears and swaps in any mix keep the pairs in order,
// as a plain double-ended queue would.
TEST(TraceBuffer, MixedOperationsMatchAQueue) {
    plotDataList lists[2];
    std::deque<std::pair<double, double>> models[2];
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const int i = random() % 2;
        const int op = random() % 100;
        if (op < 55) {
            const std::pair<double, double> pair(step, -step);
            lists[i].emplace_back(pair.first, pair.second);
            models[i].push_back(pair);
        } else if (op < 95) {
            lists[i].pop_front();
            if (!models[i].empty())
                models[i].pop_front();
        } else if (op < 97) {
            lists[i].clear();
            models[i].clear();
        } else {
            lists[0].listlock();
            lists[1].listlock();
            lists[0].swap_locked(&lists[1]);
            lists[1].listunlock();
            lists[0].listunlock();
            std::swap(models[0], models[1]);
        }
        ASSERT_EQ(lists[i].size(), static_cast<int>(models[i].size())) << "step " << step;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Contents(lists[i]), Pairs(models[i].begin(), models[i].end()));
}

// The canvas skips a repaint when no list it draws has changed: every
// operation that changes what the list holds must show as a change.
TEST(TraceBuffer, EveryChangeOfContentsIsCounted) {
    plotDataList list;
    plotDataList other;
    Fill(other, 3);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"append", [&] { list.emplace_back(1.0, 2.0); }},
        {"pop", [&] { list.pop_front(); }},
        {"clear",
         [&] {
             Fill(list, 2);
             const unsigned before = list.changes();
             list.clear();
             EXPECT_NE(list.changes(), before);
         }},
        {"swap",
         [&] {
             list.listlock();
             other.listlock();
             list.swap_locked(&other);
             other.listunlock();
             list.listunlock();
         }},
    };
    for (const auto& [name, change] : changes) {
        const unsigned before = list.changes();
        change();
        EXPECT_NE(list.changes(), before) << name;
    }
}

// The acquisition thread hands samples over a block at a time: appending a
// block and dropping as many from the front, short or past the end, keeps the
// pairs in order as a queue would, and each shows as a change to the canvas.
TEST(TraceBuffer, BlockAppendsAndFrontDropsMatchAQueue) {
    plotDataList list;
    std::deque<std::pair<double, double>> model;
    std::mt19937 random(11);
    Pairs block;
    for (int step = 0; step < 5000; ++step) {
        const std::size_t count = 1 + random() % 70;
        const unsigned before = list.changes();
        list.listlock();
        if (random() % 2) {
            block.clear();
            for (std::size_t k = 0; k < count; ++k)
                block.emplace_back(step + k / 100.0, -double(step));
            list.append_locked(block);
            model.insert(model.end(), block.begin(), block.end());
        } else {
            list.drop_front_locked(count);
            model.erase(model.begin(), model.begin() + std::min(count, model.size()));
        }
        list.listunlock();
        ASSERT_NE(list.changes(), before) << "step " << step;
        ASSERT_EQ(list.size(), static_cast<int>(model.size())) << "step " << step;
    }
    EXPECT_EQ(Contents(list), Pairs(model.begin(), model.end()));
}
