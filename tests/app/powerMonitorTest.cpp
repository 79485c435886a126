// The power monitor on the real window against the simulated instrument's
// power states, and the loss of an instrument that nothing else is asking.
#include <wx/app.h>

#include <cmath>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "aoControl.h"
#include "appHarness.h"
#include "dataManager.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "powerMonitor.h"
#include "runControl.h"
#include "sliderEvents.h"

namespace {

const std::string kAsleep = "Vantor is asleep   ( -_-)";
const std::string kShorted = "Vantor detected a power fault   ( O_O') !!";
const std::string kOvercurrent = "Vantor went overcurrent   ( O_O') !!";
const std::string kLost = "Vantor has lost connection, waiting to reconnect...  ( o_o)";
const std::string kFailed = "Vantor failed to connect  ( o_O)";

std::string Shown(MainFrame* frame) {
    return frame->mPanel->IsShown() ? frame->mPanel->message.ToStdString() : "";
}

/// The monitor's poll timer is held, so each test decides when it polls.
class Power : public AppTest {
protected:
    void Open(const std::string& simOptions = "") {
        ASSERT_NO_FATAL_FAILURE(Launch(simOptions));
        monitor = frame->pmPanel;
        ASSERT_TRUE(monitor->render_loop_on);
        HoldTimer(monitor->refreshTimer);
    }

    void Poll(int times = 1) {
        for (int i = 0; i < times; ++i)
            Tick(monitor->refreshTimer);
    }

    /// Requests made through DataManager::MakeRequest, which sends the
    /// sample interval every time it runs.
    static size_t RequestsMade() { return CallsNamed("Vantor_set_time_between_samples_in_us").size(); }

    wxString StateLine() const { return monitor->pmStatusScope->GetLabel(); }
    wxString PowerLine() const { return monitor->pmStatus->GetLabel(); }

    PowerMonitor* monitor = nullptr;
};

}  // namespace

TEST_F(Power, WithoutInstrumentItShowsNotConnectedAndDoesNothingElse) {
    ASSERT_NO_FATAL_FAILURE(Open("absent"));
    EXPECT_EQ(StateLine(), "Power is Off") << "before the first poll";
    EXPECT_EQ(PowerLine(), "USB Power:");
    ASSERT_TRUE(PumpUntil([this] { return frame->mPanel->IsShown(); })) << "the thread's connection message";
    vantor_sim::clearCallLog();
    Poll(5);
    EXPECT_EQ(StateLine(), "Not Connected");
    EXPECT_EQ(PowerLine(), "No USB Power");
    EXPECT_EQ(monitor->pmUsage->GetValue(), 0);
    EXPECT_EQ(Shown(frame), kFailed) << "the monitor shows no message of its own";
    EXPECT_TRUE(CallsNamed("Vantor_set_AX_on").empty()) << "no shutdown";
    EXPECT_EQ(RequestsMade(), 0u);
    EXPECT_EQ(CallsNamed("Vantor_get_power_state").size(), 5u) << "one state read per poll";
    EXPECT_EQ(CallsNamed("Vantor_get_power_usage").size(), 5u) << "one power read per poll";
}

TEST_F(Power, AsleepShowsItsMessageOnceAndWakingClearsItAndRequestsASweep) {
    ASSERT_NO_FATAL_FAILURE(Open("asleep"));
    ASSERT_TRUE(WaitConnected());
    Poll();
    EXPECT_EQ(StateLine(), "Power is Off");
    EXPECT_EQ(Shown(frame), kAsleep);
    // Not shown again while it stands: a text put in its place stays.
    frame->mPanel->message = "marker";
    Poll(3);
    EXPECT_EQ(frame->mPanel->message, "marker");

    vantor_sim::clearCallLog();
    ASSERT_EQ(vantor_sim::command("wake"), "ok");
    Poll();
    EXPECT_EQ(StateLine(), "Power is On");
    EXPECT_FALSE(frame->mPanel->IsShown());
    EXPECT_TRUE(frame->graphPanel->IsShown());
    EXPECT_TRUE(WaitRequests(1)) << "a sweep is requested on waking:\n" << RecentCalls();
}

// The acquisition thread clears the panel when the instrument opens; when the
// monitor's first poll of a sleeping instrument comes before that queued
// clear, the sleep message must still stand afterwards.
TEST_F(Power, SleepMessageStandsAfterTheConnectionsLateClear) {
    ASSERT_NO_FATAL_FAILURE(Open("asleep"));
    ASSERT_TRUE(WaitConnected());
    Poll();
    ASSERT_EQ(Shown(frame), kAsleep);
    frame->mPanel->ClearMessage();
    Poll();
    EXPECT_EQ(Shown(frame), kAsleep);
}

TEST_F(Power, FaultThenPowerOnKeepsTheFaultMessageUntilItSleepsAndWakes) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);  // nothing sweeps, so only the monitor asks for sweeps
    Poll();
    EXPECT_EQ(StateLine(), "Power is On");
    EXPECT_FALSE(frame->mPanel->IsShown()) << "connecting to a powered instrument shows nothing";

    struct Step {
        const char* command;
        const char* stateLine;
        std::string message;
        size_t requests;
    };
    const Step steps[] = {
        {"short", "Power is Off", kShorted, 0},
        {"wake", "Power is On", kShorted, 0},
        {"overcurrent", "Power is Off", kOvercurrent, 0},
        {"sleep", "Power is Off", kAsleep, 0},
        {"wake", "Power is On", "", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        vantor_sim::clearCallLog();
        ASSERT_EQ(vantor_sim::command(step.command), "ok");
        Poll();
        EXPECT_EQ(StateLine(), step.stateLine);
        EXPECT_EQ(Shown(frame), step.message);
        EXPECT_EQ(RequestsMade(), step.requests);
    }
}

TEST_F(Power, UnpluggedWhileAsleepShutsTheControlsDown) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(WaitConnected());
    ASSERT_EQ(vantor_sim::command("sleep"), "ok");
    Poll();
    ASSERT_EQ(Shown(frame), kAsleep);
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    Poll();
    EXPECT_EQ(StateLine(), "Not Connected");
    EXPECT_EQ(Vantor.load(), nullptr) << "the handle is released at once";
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());
    EXPECT_FALSE(frame->aoPanel->aoControls[0]->ooButton->IsEnabled());
    EXPECT_EQ(PowerLine(), "No USB Power");
}

// Nothing sweeps in "Stop": only the monitor's failed read can notice the
// loss. It leaves the shutdown to the acquisition thread and asks it once.
TEST_F(Power, UnpluggedWhileOnHasTheAcquisitionThreadLookOnce) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);
    Poll();
    ASSERT_EQ(StateLine(), "Power is On");
    vantor_sim::clearCallLog();
    const size_t before = queued.entries.size();

    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    Poll(3);
    EXPECT_EQ(StateLine(), "Not Connected");
    EXPECT_NE(Vantor.load(), nullptr) << "the monitor itself starts no shutdown";
    EXPECT_TRUE(frame->rcPanel->continuousButton->IsEnabled());
    EXPECT_EQ(RequestsMade(), 1u) << "asked once:\n" << RecentCalls();
    EXPECT_FALSE(frame->mPanel->IsShown());

    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kLost, before) >= 0; }));
    EXPECT_GE(queued.Find("frame", before), 0) << "the request's lost-instrument path queued the shutdown";
    EXPECT_EQ(Vantor.load(), nullptr);
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
}

// The smoothing keeps the exact reading: a steady draw settles at the draw
// itself, not below it as it would if each tick started from the integer gauge
// (1 W would then settle at 0.92 W).
TEST_F(Power, ConstantOneWattRisesFromEmptyAndSettlesAtOneWatt) {
    ASSERT_NO_FATAL_FAILURE(Open("absent"));
    monitor->ShowUsage(COMM_ERROR, 0.0);
    ASSERT_EQ(monitor->pmUsage->GetValue(), 0);
    const int expected[] = {8, 14, 19, 23, 26, 29, 31, 33, 34, 35, 36, 37};
    for (int value : expected) {
        monitor->ShowUsage(SUCCESS, 1.0);
        ASSERT_EQ(monitor->pmUsage->GetValue(), value);
    }
    for (int i = 0; i < 100; ++i)
        monitor->ShowUsage(SUCCESS, 1.0);
    EXPECT_EQ(monitor->pmUsage->GetValue(), 39) << "the integer part of 39.99...";
    EXPECT_EQ(PowerLine(), "USB Power: 1.00 W");

    monitor->ShowUsage(SUCCESS, -0.1);
    EXPECT_EQ(monitor->pmUsage->GetValue(), 0);
    EXPECT_EQ(PowerLine(), "No USB Power");
    monitor->ShowUsage(SUCCESS, 1.0);
    EXPECT_EQ(monitor->pmUsage->GetValue(), 8) << "a failed reading starts the smoothing afresh";
    for (int i = 0; i < 40; ++i)
        monitor->ShowUsage(SUCCESS, 4.0);
    EXPECT_EQ(monitor->pmUsage->GetValue(), 100) << "more than 2.5 W fills the gauge";
    EXPECT_EQ(PowerLine(), "USB Power: 4.00 W") << "the line still says what is drawn";
}

// The instrument's own readings, with their jitter: the line settles at the
// draw, and the gauge at its integer part in percent of 2.5 W.
TEST_F(Power, LineSettlesAtTheInstrumentsDraw) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);
    AoControl* a1 = frame->aoPanel->aoControls[0];
    Click(a1->ooButton);
    DragThumb(a1->aSlider->slider, {19});  // 4.75 V
    // Channel 1 and A1 on: 0.40 + 0.08 + 0.10 + 0.025 × 4.75² W.
    const double watts = 0.40 + 0.08 + 0.10 + 0.025 * 4.75 * 4.75;
    Poll(100);
    double shownWatts = 0;
    ASSERT_TRUE(PowerLine().AfterFirst(':').BeforeLast('W').Trim(false).Trim().ToCDouble(&shownWatts))
        << PowerLine();
    EXPECT_NEAR(shownWatts, watts, 0.02);
    const int gauge = monitor->pmUsage->GetValue();
    EXPECT_GE(gauge, static_cast<int>(40 * (watts - 0.02)));
    EXPECT_LE(gauge, static_cast<int>(40 * (watts + 0.02)));
}

struct LossCase {
    const char* name;
    const char* command;
    int runMode;
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

class LossWithoutSweeps : public AppTest, public ::testing::WithParamInterface<LossCase> {};

// Every input off and A1 on: nothing sweeps, so only the monitor notices the
// loss. The window must show it, reconnect by itself, and then agree with the
// instrument about every output setting.
TEST_P(LossWithoutSweeps, WindowShowsTheLossReconnectsAndAgreesWithTheInstrument) {
    const LossCase& c = GetParam();
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(c.runMode);
    frame->icPanels[0]->TurnOff();
    AoControl* a1 = frame->aoPanel->aoControls[0];
    Click(a1->ooButton);
    DragThumb(a1->aSlider->slider, {8});
    ASSERT_TRUE(SimState()["analog"][0]["on"]);
    // The monitor has read the instrument on, and no sweep is under way.
    ASSERT_TRUE(PumpUntil([&] {
        return frame->pmPanel->pmStatusScope->GetLabel() == "Power is On" &&
               frame->dManager->data_request.load() == nullptr;
    }));

    const size_t before = queued.entries.size();
    ASSERT_EQ(vantor_sim::command(c.command), "ok");
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kLost, before) >= 0; })) << RecentCalls();
    EXPECT_FALSE(a1->ooButton->IsEnabled()) << "the controls show the loss";
    EXPECT_EQ(frame->pmPanel->pmStatusScope->GetLabel(), "Not Connected");

    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(PumpUntil([&] { return !frame->mPanel->IsShown(); }));
    const nlohmann::json analog = SimState()["analog"];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        AoControl* control = frame->aoPanel->aoControls[i];
        EXPECT_EQ(control->ooButton->GetValue(), analog[i]["on"].get<bool>());
        EXPECT_EQ(control->ooButton->GetLabel(), analog[i]["on"].get<bool>()
                                                     ? wxString::Format("A%d On", i + 1)
                                                     : wxString::Format("A%d Off", i + 1));
        EXPECT_DOUBLE_EQ(control->fSlider->GetValue(), analog[i]["freq"].get<double>());
        EXPECT_DOUBLE_EQ(control->aSlider->GetValue(), analog[i]["amp"].get<double>());
        EXPECT_EQ(control->triButton->GetValue(), analog[i]["wave"] == "triangle");
        EXPECT_EQ(control->uniButton->GetValue(), analog[i]["unipolar"].get<bool>());
    }
    EXPECT_TRUE(a1->ooButton->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return frame->pmPanel->pmStatusScope->GetLabel() == "Power is On"; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LossWithoutSweeps,
                         ::testing::Values(LossCase{"UnplugContinuous", "unplug", 0},
                                           LossCase{"CommErrorContinuous", "comm-error", 0},
                                           LossCase{"UnplugStop", "unplug", 2},
                                           LossCase{"CommErrorStop", "comm-error", 2}),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                             return std::string(info.param.name);
                         });

// A frozen sweep in "Stop" can still be exported after a replug: the loss and
// the reconnection leave the traces in their lists.
TEST_F(Power, StoppedTracesSurviveAnUnplugAndReplug) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(10);
    // A sweep at the new time base has completed once the old list holds it;
    // a count of requests could still include the one the time base cut short.
    ASSERT_TRUE(PumpUntil([&] { return !frame->graphPanel->oldTraceData[0].empty(); }))
        << "one sweep completed";
    frame->rcPanel->SetSelection(2);
    ASSERT_TRUE(PumpUntil(
        [&] { return frame->dManager->data_request.load() == nullptr && !wxTheApp->HasPendingEvents(); }));
    plotDataList& fresh = frame->graphPanel->newTraceData[0];
    plotDataList& old = frame->graphPanel->oldTraceData[0];
    const int freshBefore = fresh.size();
    const int oldBefore = old.size();
    ASSERT_GT(freshBefore + oldBefore, 0);

    const size_t before = queued.entries.size();
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    ASSERT_TRUE(PumpUntil([&] {
        return queued.Find(kLost, before) >= 0 &&
               frame->pmPanel->pmStatusScope->GetLabel() == "Not Connected";
    }));
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    // Reconnected, the monitor reads the instrument on, which could ask for a
    // sweep: seen once, then nothing may clear the lists.
    ASSERT_TRUE(PumpUntil([&] { return frame->pmPanel->pmStatusScope->GetLabel() == "Power is On"; }));
    PumpFor(0.3);
    EXPECT_TRUE(frame->rcPanel->isStopped());
    EXPECT_EQ(fresh.size(), freshBefore);
    EXPECT_EQ(old.size(), oldBefore);
}
