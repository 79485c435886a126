// Losses that no sweep notices, because the run control is on Stop or no
// input is on: the power monitor's poll is what must bring the window through
// Shutdown and Startup again, whatever the loss's length and whenever it comes.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "aoControl.h"
#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "powerMonitor.h"
#include "runControl.h"
#include "screenScale.h"
#include "sliderEvents.h"
#include "triggerControl.h"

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

namespace {

/// A press on the strip at `y`, a move to `y` + `dy` with the button held,
/// and the release, through the strip's own mouse handler.
void DragOnStrip(LevelShifter* strip, int y, int dy) {
    auto mouse = [strip](wxEventType type, int at, bool leftDown) {
        wxMouseEvent event(type);
        event.m_x = ScaledX(20);
        event.m_y = at;
        event.m_leftDown = leftDown;
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, y, true);
    mouse(wxEVT_MOTION, y + dy, true);
    mouse(wxEVT_LEFT_UP, y + dy, false);
}

/// Index in the call log of the first call named `name` at or after `from`
/// for input `input`, or -1.
int FirstForInput(const std::vector<vantor_sim::Call>& calls, size_t from, const std::string& name,
                  int input) {
    for (size_t i = from; i < calls.size(); ++i) {
        int handle = 0;
        int channel = 0;
        if (calls[i].name == name && std::sscanf(calls[i].args.c_str(), "h%d, %d", &handle, &channel) == 2 &&
            channel == input)
            return static_cast<int>(i);
    }
    return -1;
}

int FirstNamed(const std::vector<vantor_sim::Call>& calls, size_t from, const std::string& name) {
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

class Replug : public AppTest {};

}  // namespace

// An instrument opens at its power-on defaults (gain 1, level 0 on every
// input). After a replug it holds what the window shows: each input's gain
// and level, sent after every connection before the first sweep is asked
// for, and the time base, trigger and outputs that the connection resets
// on both sides.
TEST_F(Replug, InstrumentHoldsWhatTheWindowShows) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitPulsesSent());
    LevelShifter* strip = frame->leftShifterPanel;
    ASSERT_TRUE(PumpUntil([this] { return frame->graphPanel->getRowHeight() > 0; }));
    // 50, 100, 200 and 500 mV/div; each input's tab, added last at the
    // centre line, dragged up or down by its own distance.
    const int positions[4] = {0, 10, 20, 35};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n + 1);
        InputControl* input = frame->icPanels[n];
        if (n > 0) {
            ASSERT_TRUE(Click(input->ooButton));
        }
        DragThumb(input->zSlider->slider, {positions[n]});
        ASSERT_NE(input->Gain(), 1);
        ASSERT_TRUE(Repainted(strip));
        const LevelShifterTab* tab = frame->channelTabs[n];
        DragOnStrip(strip, static_cast<int>((tab->topDrawPixel + tab->bottomDrawPixel) / 2),
                    (n % 2 ? 1 : -1) * (20 + 10 * n));
        ASSERT_NE(tab->level, 0.0);
    }
    SetTimeBase(12);  // 200 μs/div
    ASSERT_TRUE(Click(frame->tcPanel->ooButton));
    ASSERT_TRUE(Click(frame->tcPanel->fallingEdgeButton));
    ASSERT_TRUE(Click(frame->aoPanel->aoControls[0]->ooButton));
    ASSERT_TRUE(Click(frame->poPanel->poControls[0]->ooButton));

    vantor_sim::clearCallLog();
    ASSERT_TRUE(Reconnect()) << RecentCalls();
    ASSERT_TRUE(WaitPulsesSent());

    const nlohmann::json state = SimState();
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(state["channels"][n]["gain"].get<double>(), frame->icPanels[n]->Gain());
        EXPECT_EQ(state["channels"][n]["level"].get<double>(), -frame->channelTabs[n]->level);
    }
    const std::vector<vantor_sim::Call> calls = vantor_sim::callLog();
    int opened = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "Vantor_open" && calls[i].status == 0)
            opened = static_cast<int>(i);
    }
    ASSERT_GE(opened, 0);
    const int firstSweep = FirstNamed(calls, opened, "Vantor_request_data");
    ASSERT_GT(firstSweep, opened) << RecentCalls();
    for (const char* setter : {"Vantor_set_ChX_gain", "Vantor_set_ChX_level"}) {
        const int sent = FirstForInput(calls, opened, setter, 1);
        EXPECT_GT(sent, opened) << setter;
        EXPECT_LT(sent, firstSweep) << setter << ": input 1's first sweep is taken at it";
    }

    // 50 samples a division at 200 μs, four times as many with one input on.
    EXPECT_EQ(state["interval_us"].get<double>(), 1.0);
    EXPECT_EQ(state["trigger"]["on"].get<bool>(), frame->tcPanel->IsOn());
    EXPECT_EQ(state["trigger"]["level"].get<double>(), frame->triggerTab->level);
    EXPECT_EQ(state["trigger"]["delay_us"].get<double>(), 200.0) << "one division";
    AoControl* a1 = frame->aoPanel->aoControls[0];
    EXPECT_EQ(state["analog"][0]["on"].get<bool>(), a1->ooButton->GetValue());
    EXPECT_EQ(state["analog"][0]["freq"].get<double>(), a1->fSlider->GetValue());
    EXPECT_EQ(state["analog"][0]["amp"].get<double>(), a1->aSlider->GetValue());
    PoControl* p1 = frame->poPanel->poControls[0];
    EXPECT_EQ(state["pulse"][0]["on"].get<bool>(), p1->ooButton->GetValue());
    EXPECT_EQ(state["pulse"][0]["freq"].get<double>(), p1->pfSlider->GetValue());
    EXPECT_EQ(state["pulse"][0]["duty"].get<double>(), p1->dSlider->slider->GetValue());
}
