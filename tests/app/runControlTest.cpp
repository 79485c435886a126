// The run control's Continuous, Single and Stop, clicked where a user clicks
// them, against the sweeps the instrument is asked for and delivers.
#include <string>

#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "runControl.h"

using RunModes = AppTest;

TEST_F(RunModes, ContinuousWhileStoppedStartsASweepAtOnceWithClearedTraces) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(4);  // 100 ms/div: a sweep of 9600 samples takes 1.2 s
    RunControl* run = frame->rcPanel;
    run->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return run->isStopped() && !frame->dManager->data_request.load(); }, 30));
    ASSERT_EQ(frame->graphPanel->newTraceData[0].size(), 9600);
    vantor_sim::clearCallLog();

    ASSERT_TRUE(Click(run->continuousButton));
    // Straight after the click the stopped sweep is gone from both lists;
    // only the new sweep's first samples can be there.
    EXPECT_TRUE(frame->graphPanel->oldTraceData[0].empty());
    EXPECT_LT(frame->graphPanel->newTraceData[0].size(), 9600);
    EXPECT_TRUE(WaitRequests(1)) << "a sweep starts at once";
    EXPECT_TRUE(run->isRunning());
    EXPECT_TRUE(WaitRequests(3)) << "and sweeps go on";
}

struct SingleCase {
    const char* name;
    const char* simOptions;
    int timeBase;
    bool running;  ///< Continuous with a sweep under way, or Stop, when Single is clicked
    /// The stale done event of a fast sweep is a race: the click is tried again.
    int rounds;
    /// Sweeps under way that may end by themselves before the click stops them.
    int mayEndAtTheClick;
};

void PrintTo(const SingleCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleSweep : public AppTest, public ::testing::WithParamInterface<SingleCase> {};

// At 10 μs/div continuous sweeps follow each other so fast that the done
// event of the last one is usually still queued when Single is clicked: it
// must not end the Single sweep. At 100 ms/div the sweep under way is cut
// short. From Stop, Single takes its sweep and nothing else.
TEST_P(SingleSweep, TakesOneWholeSweepAndStops) {
    const SingleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch(c.simOptions));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(c.timeBase);
    RunControl* run = frame->rcPanel;
    DataManager* data = frame->dManager;
    plotDataList& trace = frame->graphPanel->newTraceData[0];
    const size_t oneSweep = 48 * TimeSlider::sampDiv[c.timeBase];
    for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (c.running) {
            ASSERT_TRUE(Click(run->continuousButton));
            vantor_sim::clearCallLog();
            ASSERT_TRUE(WaitRequests(3)) << RecentCalls();
            ASSERT_TRUE(PumpUntil([&] { return trace.size() > 100; }));
        } else {
            ASSERT_TRUE(Click(run->stopButton));
            ASSERT_TRUE(
                PumpUntil([&] { return data->data_request.load() == nullptr && !data->madeRequest; }));
        }
        const int completed = SweepsCompleted();
        vantor_sim::clearCallLog();

        ASSERT_TRUE(Click(run->singleButton));
        EXPECT_GE(CallsNamed("Vantor_stop_request").size(), 1u) << "the sweep under way is stopped";
        ASSERT_TRUE(PumpUntil([&] { return run->isStopped(); }, 30)) << RecentCalls();
        ASSERT_TRUE(PumpUntil([&] { return data->data_request.load() == nullptr; }));
        // The Single sweep's request was made and seen; stopped, no other follows.
        PumpFor(0.3);
        EXPECT_EQ(SweepRequests().size(), 1u) << RecentCalls();
        const int ended = SweepsCompleted() - completed;
        EXPECT_GE(ended, 1) << "one whole sweep";
        EXPECT_LE(ended, 1 + c.mayEndAtTheClick) << "the sweep under way ran on";
        EXPECT_EQ(run->GetSelection(), 2);
        EXPECT_EQ(trace.size(), oneSweep) << "the sweep ran to its end";
        EXPECT_TRUE(frame->graphPanel->oldTraceData[0].empty()) << "nothing is left of the sweep before";
    }
}

INSTANTIATE_TEST_SUITE_P(RunModes, SingleSweep,
                         ::testing::Values(SingleCase{"WhileSweepingAt10usPerDiv", "", 16, true, 20, 1},
                                           SingleCase{"WhileSweepingAt100msPerDiv", "speed=4", 4, true, 1, 0},
                                           SingleCase{"WhileStoppedAt1msPerDiv", "", 10, false, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunModes, StopLetsTheRunningSweepFinishAndRequestsNoMore) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=4"));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(4);
    RunControl* run = frame->rcPanel;
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 100; }));
    const int completed = SweepsCompleted();
    vantor_sim::clearCallLog();

    ASSERT_TRUE(Click(run->stopButton));
    EXPECT_TRUE(CallsNamed("Vantor_stop_request").empty()) << "Stop does not cut the sweep short";
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() == completed + 1; }, 30));
    ASSERT_TRUE(PumpUntil([&] { return !frame->dManager->data_request.load(); }));
    EXPECT_EQ(frame->graphPanel->newTraceData[0].size(), 9600) << "the sweep ran to its end";
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << RecentCalls();
    EXPECT_TRUE(run->isStopped());
}

TEST_F(RunModes, RunModeSurvivesADisconnectAndStopStaysStopped) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(10);
    RunControl* run = frame->rcPanel;
    ASSERT_TRUE(Click(run->stopButton));
    ASSERT_TRUE(PumpUntil([&] { return !frame->dManager->data_request.load(); }));

    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return !run->stopButton->IsEnabled(); }));
    EXPECT_TRUE(run->isStopped());

    vantor_sim::clearCallLog();
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return run->stopButton->IsEnabled(); }));
    EXPECT_TRUE(run->isStopped()) << "the selection is kept";
    EXPECT_TRUE(run->continuousButton->IsEnabled());
    // Startup decides about a sweep before it enables the buttons.
    EXPECT_FALSE(CallsNamed("Vantor_set_time_between_samples_in_us").empty()) << "Startup asked nothing";
    EXPECT_FALSE(frame->dManager->madeRequest) << "no sweep until the user asks";
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty()) << "no sweep until the user asks";

    ASSERT_TRUE(Click(run->continuousButton));
    EXPECT_TRUE(WaitRequests(1));
}
