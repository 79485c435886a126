// Losses that no sweep notices, because the run control is on Stop or no
// input is on: the power monitor's poll is what must bring the window through
// Shutdown and Startup again, whatever the loss's length and whenever it comes.
#include <ostream>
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

namespace {

const std::string kLost = "Vantor has lost connection, waiting to reconnect...  ( o_o)";

/// What runs while the instrument goes: nothing (Stop), the end of a sweep
/// started before Stop was clicked (the acquisition thread busy reading), or
/// only the outputs.
enum class Activity { Stopped, StoppedMidSweep, OutputsOnly };
/// When the loss comes: before the poll's first read of the connection made
/// at start, before its first read after a reconnection, or after it has read
/// "on".
enum class Moment { FirstConnection, Reconnection, PollSawOn };
/// How long the instrument stays away: plugged in again within one step, before
/// the poll reads, after one poll read it gone, or after the window has shown
/// the loss.
enum class Length { AtOnce, BeforeThePoll, OnePoll, Long };

struct LossCase {
    Activity activity;
    Moment moment;
    const char* command;  ///< unplug or comm-error; AtOnce replugs in one step
    Length length;
};

std::string Describe(const LossCase& c) {
    const char* activities[] = {"Stopped", "StoppedMidSweep", "OutputsOnly"};
    const char* moments[] = {"FirstConnection", "Reconnection", "PollSawOn"};
    const char* lengths[] = {"ReplugAtOnce", "ReplugBeforeThePoll", "ForOnePoll", "UntilShown"};
    const std::string command = c.length == Length::AtOnce           ? ""
                                : std::string(c.command) == "unplug" ? "Unplug"
                                                                     : "CommError";
    return std::string(activities[static_cast<int>(c.activity)]) + moments[static_cast<int>(c.moment)] +
           command + lengths[static_cast<int>(c.length)];
}

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << Describe(c);
}

/// The window is on a new connection: the lost handle released (only
/// Shutdown does), a new one open, the controls enabled again by Startup.
bool Reconnected(ScopeHandle lost) {
    return PumpUntil([lost] {
        const ScopeHandle now = Vantor.load();
        return now && now != lost && SimState()["open"].get<bool>() &&
               VantorFrame->rcPanel->continuousButton->IsEnabled();
    });
}

/// The poll's timer is held from before the first connection, so that each
/// test decides when the poll reads: the GUI thread dispatches nothing
/// between a loss and the poll's next read, as when it is busy.
class LossNoSweepSees : public AppTest, public ::testing::WithParamInterface<LossCase> {
protected:
    void Poll() { Tick(frame->pmPanel->refreshTimer); }

    QueuedCallLog queued;

    /// Lost after a poll of "on", which the window notices by itself too.
    void LoseAndReconnect() {
        Poll();
        const ScopeHandle lost = Vantor.load();
        ASSERT_EQ(vantor_sim::command("unplug"), "ok");
        Poll();
        ASSERT_TRUE(PumpUntil([] { return Vantor.load() == nullptr; })) << RecentCalls();
        ASSERT_EQ(vantor_sim::command("plug"), "ok");
        ASSERT_TRUE(Reconnected(lost)) << RecentCalls();
    }

    void Prepare(Activity activity) {
        Click(frame->aoPanel->aoControls[0]->ooButton);
        ASSERT_TRUE(SimState()["analog"][0]["on"].get<bool>());
        switch (activity) {
            case Activity::Stopped:
                frame->rcPanel->SetSelection(2);
                break;
            case Activity::StoppedMidSweep:
                SetTimeBase(0);  // 2 s/div: a sweep of 24 s
                ASSERT_TRUE(PumpUntil([this] { return !frame->graphPanel->newTraceData[0].empty(); }));
                // The radio button's own click stops nothing: the sweep goes on.
                Click(frame->rcPanel->stopButton);
                ASSERT_NE(frame->dManager->data_request.load(), nullptr);
                return;
            case Activity::OutputsOnly:
                Click(frame->icPanels[0]->ooButton);
                ASSERT_FALSE(SimState()["channels"][0]["on"].get<bool>());
                break;
        }
        ASSERT_TRUE(PumpUntil([this] { return frame->dManager->data_request.load() == nullptr; }));
    }

    /// The instrument goes with `command` and comes back as `length` says;
    /// the poll reads at least once in between or after.
    void Lose(const char* command, Length length) {
        const size_t before = queued.entries.size();
        ASSERT_EQ(vantor_sim::command(command), "ok");
        if (length == Length::BeforeThePoll) {
            ASSERT_EQ(vantor_sim::command("plug"), "ok");
        }
        Poll();
        if (length == Length::Long) {
            ASSERT_TRUE(PumpUntil([&] { return queued.Find(kLost, before) >= 0; }))
                << "the window never showed the loss:\n"
                << RecentCalls();
        }
        if (length == Length::OnePoll || length == Length::Long) {
            ASSERT_EQ(vantor_sim::command("plug"), "ok");
        }
    }
};

}  // namespace

TEST_P(LossNoSweepSees, WindowReconnectsByItselfAndAgreesWithTheInstrument) {
    const LossCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    HoldTimer(frame->pmPanel->refreshTimer);
    ASSERT_TRUE(WaitConnected());
    if (c.moment == Moment::Reconnection) {
        ASSERT_NO_FATAL_FAILURE(LoseAndReconnect());
    }
    ASSERT_NO_FATAL_FAILURE(Prepare(c.activity));
    if (c.moment == Moment::PollSawOn) {
        Poll();
        ASSERT_EQ(frame->pmPanel->pmStatusScope->GetLabel(), "Power is On");
    }
    const int runMode = frame->rcPanel->GetSelection();
    const ScopeHandle lost = Vantor.load();

    ASSERT_NO_FATAL_FAILURE(Lose(c.command, c.length));
    ASSERT_TRUE(Reconnected(lost)) << "the window stayed on the lost handle:\n" << RecentCalls();

    ASSERT_TRUE(PumpUntil([this] { return !frame->mPanel->IsShown(); }));
    Poll();
    EXPECT_EQ(frame->pmPanel->pmStatusScope->GetLabel(), "Power is On");
    EXPECT_EQ(frame->rcPanel->GetSelection(), runMode);
    const nlohmann::json state = SimState();
    AoControl* a1 = frame->aoPanel->aoControls[0];
    EXPECT_FALSE(a1->ooButton->GetValue()) << "Startup switches the outputs off";
    EXPECT_EQ(a1->ooButton->GetValue(), state["analog"][0]["on"].get<bool>());
    EXPECT_TRUE(a1->ooButton->IsEnabled());
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(frame->icPanels[n]->ooButton->GetValue(), state["channels"][n]["on"].get<bool>());
    }
    EXPECT_TRUE(state["channels"][0]["on"].get<bool>()) << "Startup switches input 1 on";
}

namespace {

std::vector<LossCase> AllCases() {
    struct Loss {
        const char* command;
        Length length;
    };
    const Loss losses[] = {
        {"replug 0", Length::AtOnce},          {"unplug", Length::BeforeThePoll},
        {"comm-error", Length::BeforeThePoll}, {"unplug", Length::OnePoll},
        {"comm-error", Length::OnePoll},       {"unplug", Length::Long},
        {"comm-error", Length::Long},
    };
    std::vector<LossCase> cases;
    for (Activity activity : {Activity::Stopped, Activity::StoppedMidSweep, Activity::OutputsOnly}) {
        for (Moment moment : {Moment::FirstConnection, Moment::Reconnection, Moment::PollSawOn}) {
            for (const Loss& loss : losses)
                cases.push_back({activity, moment, loss.command, loss.length});
        }
    }
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Losses, LossNoSweepSees, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return Describe(info.param); });
