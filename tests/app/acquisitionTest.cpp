// Sweep requests, their geometry, the list rotation and the run modes, read
// back from the simulated instrument's call log and the canvas's lists.
#include <cstdlib>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

constexpr int kOneMsPerDiv = 10;

/// Inputs 1..n.
std::vector<int> FirstInputs(int n) {
    std::vector<int> inputs;
    for (int input = 1; input <= n; ++input)
        inputs.push_back(input);
    return inputs;
}

/// The samples argument of a recorded Vantor_request_data call ("h1, out, 2400, 1").
int RequestedSamples(const vantor_sim::Call& call) {
    const std::string& args = call.args;
    const size_t first = args.find(", ");
    const size_t second = args.find(", ", first + 2);
    return std::atoi(args.c_str() + second + 2);
}

double LastIntervalSent() {
    const auto calls = CallsNamed("Vantor_set_time_between_samples_in_us");
    if (calls.empty())
        return -1;
    const std::string& args = calls.back().args;
    return std::atof(args.c_str() + args.find(", ") + 2);
}

/// Sweep index of the oldest pair left of the previous sweep minus the number
/// of pairs of the new one, read under both locks (old before new). While the
/// thread waits between samples this is exactly the gap cut at sweep start.
int GapNow(plotDataList& old, plotDataList& fresh, int samples) {
    old.listlock();
    fresh.listlock();
    int gap = -1;
    if (!old.empty_locked()) {
        const int oldest = static_cast<int>(old.begin_locked()->first * (samples - 1) + 0.5);
        int freshCount = 0;
        for (auto it = fresh.begin_locked(); it != fresh.end_locked(); ++it)
            ++freshCount;
        gap = oldest - freshCount;
    }
    fresh.listunlock();
    old.listunlock();
    return gap;
}

struct Geometry {
    int channels;
    int samples;
    double interval;
    int gap;
};

void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.channels << " channels: " << g.samples << " samples at " << g.interval << " us, gap " << g.gap;
}

}  // namespace

using Acquisition = AppTest;

class SweepGeometry : public AppTest, public ::testing::WithParamInterface<Geometry> {};

TEST_P(SweepGeometry, AtOneMillisecondPerDivision) {
    const Geometry g = GetParam();
    // Slowed down so that the second sweep is still running when it is inspected.
    ASSERT_NO_FATAL_FAILURE(Launch("speed=0.05"));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn(FirstInputs(g.channels));
    SetTimeBase(kOneMsPerDiv);

    vantor_sim::clearCallLog();
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([] { return SweepRequests().size() >= 2; })) << RecentCalls();
    const auto requests = SweepRequests();
    EXPECT_EQ(RequestedSamples(requests[0]), g.samples) << requests[0].text();
    EXPECT_EQ(RequestedSamples(requests[1]), g.samples) << requests[1].text();
    EXPECT_DOUBLE_EQ(LastIntervalSent(), g.interval);

    VantorGraphGL* graph = frame->graphPanel;
    EXPECT_TRUE(PumpUntil([&] {
        return GapNow(graph->oldTraceData[0], graph->newTraceData[0], g.samples) == g.gap;
    })) << "the previous sweep loses gap pairs at the start and one per new pair after";
}

INSTANTIATE_TEST_SUITE_P(Acquisition, SweepGeometry,
                         ::testing::Values(Geometry{1, 2400, 5, 40}, Geometry{2, 1200, 10, 20},
                                           Geometry{3, 600, 20, 10}, Geometry{4, 600, 20, 10}),
                         [](const auto& info) { return std::to_string(info.param.channels) + "Channels"; });

TEST_F(Acquisition, CompletedSweepFillsTheNewListFromZeroToOne) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn(FirstInputs(1));
    SetTimeBase(kOneMsPerDiv);
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); })) << RecentCalls();

    plotDataList& trace = frame->graphPanel->newTraceData[0];
    ASSERT_EQ(trace.size(), 2400);
    trace.listlock();
    const double first = trace.begin_locked()->first;
    const double last = std::prev(trace.end_locked())->first;
    trace.listunlock();
    EXPECT_DOUBLE_EQ(first, 0.0);
    EXPECT_DOUBLE_EQ(last, 1.0);
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE(frame->graphPanel->newTraceData[c].empty()) << "channel " << c + 1;
}

// A sweep ends in Continuous and the next one is asked for; Stop comes before
// the thread has taken that request. The sweep must be stopped, not taken.
TEST_F(Acquisition, StopRightAfterARequestStopsThatSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(kOneMsPerDiv);
    for (int round = 0; round < 30; ++round) {
        frame->rcPanel->SetSelection(2);
        ASSERT_TRUE(PumpUntil([&] {
            return frame->dManager->data_request.load() == nullptr && !frame->dManager->madeRequest &&
                   !wxTheApp->HasPendingEvents();
        }));
        const int completedBefore = SweepsCompleted();
        vantor_sim::clearCallLog();

        frame->rcPanel->continuousButton->SetValue(true);
        frame->rcPanel->stopButton->SetValue(false);
        frame->dManager->MakeRequest();
        frame->rcPanel->SetSelection(2);
        ASSERT_TRUE(PumpUntil([] { return !CallsNamed("Vantor_release_request").empty(); })) << round;
        ASSERT_TRUE(PumpUntil([] { return !wxTheApp->HasPendingEvents(); }));
        EXPECT_EQ(SweepsCompleted(), completedBefore) << "round " << round << ": " << RecentCalls();
    }
}

TEST_F(Acquisition, TriggerDelayOfOneDivisionIsOneTwelfthOfTheSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(kOneMsPerDiv);
    for (int channels = 1; channels <= 4; ++channels) {
        StopWithInputsOn(FirstInputs(channels));
        frame->tcPanel->TurnOn();
        frame->dManager->triggerDelayPercent = -1.0;
        vantor_sim::clearCallLog();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); })) << channels << " channels";
        EXPECT_DOUBLE_EQ(frame->dManager->triggerDelayPercent, 1.0 / 12) << channels << " channels";
        frame->tcPanel->TurnOff();
    }
}

// Asked straight, as a sweep's end or a first channel asks: Interrupt would
// clear the traces itself.
TEST_F(Acquisition, NoRequestWithoutAChannelOrPowerAndTracesStay) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(kOneMsPerDiv);
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
    ASSERT_TRUE(PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }));
    plotDataList& trace = frame->graphPanel->newTraceData[0];
    const int kept = trace.size();
    ASSERT_GT(kept, 0);
    // Continuous again without the click's interrupt.
    frame->rcPanel->continuousButton->SetValue(true);

    ASSERT_EQ(vantor_sim::command("sleep"), "ok");
    vantor_sim::clearCallLog();
    frame->dManager->MakeRequest();
    EXPECT_FALSE(frame->dManager->madeRequest) << "the instrument is asleep";
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty());
    EXPECT_EQ(trace.size(), kept);

    ASSERT_EQ(vantor_sim::command("wake"), "ok");
    ASSERT_EQ(Vantor_set_ChX_on(Vantor, 1, false), SUCCESS);
    frame->dManager->MakeRequest();
    EXPECT_FALSE(frame->dManager->madeRequest) << "no channel is on";
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty());
    EXPECT_EQ(trace.size(), kept);
}

TEST_F(Acquisition, InterruptWhileStoppedLeavesTheTracesOnScreen) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(kOneMsPerDiv);
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
    vantor_sim::clearCallLog();

    // Interrupt acts at once: nothing needs pumping before the checks.
    frame->dManager->Interrupt();
    EXPECT_EQ(frame->graphPanel->newTraceData[0].size(), 2400);
    EXPECT_EQ(CallsNamed("Vantor_stop_request").size(), 1u);
    EXPECT_TRUE(CallsNamed("Vantor_request_data").empty());
}
