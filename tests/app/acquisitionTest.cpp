// Sweep requests, their geometry, the list rotation, the run modes and sweeps
// lost to a fault, read back from the simulated instrument's call log, the
// canvas's lists and the windows.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "measurements.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "powerMonitor.h"
#include "runControl.h"
#include "triggerControl.h"

namespace fs = std::filesystem;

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

namespace {

constexpr int kSweepSamples = 2400;  // one input at 1 ms/div

/// How the instrument is lost mid-sweep, and how it comes back.
struct Fault {
    const char* name;
    const char* command;
    const char* comeBack;
    bool handleStaysOpen;  ///< only the power goes: the window stays connected
};

/// Which call of the acquisition thread meets the loss first: the `nth` call
/// of `call` in the sweep. With one input on, a sample is four reads (the
/// three inputs that are off answer too), and the thread asks has_data once
/// before each sample.
struct Moment {
    const char* name;
    const char* call;
    int nth;
};

enum class Mode { Continuous = 0, Single = 1 };

using LossCase = std::tuple<Fault, Mode, Moment>;

std::string Describe(const LossCase& c) {
    const auto& [fault, mode, moment] = c;
    return std::string(fault.name) + (mode == Mode::Single ? "Single" : "Continuous") + moment.name;
}

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << Describe(c);
}

/// Sweeps the instrument accepted since the call log was last cleared.
int AcceptedRequests() {
    int accepted = 0;
    for (const vantor_sim::Call& call : CallsNamed("Vantor_request_data"))
        accepted += call.status == SUCCESS;
    return accepted;
}

/// Every sweep-done event on its way from the run control's "Single" button
/// to the main window: the sweep it came after (1 for the first one the
/// instrument accepted since the recorder was made) and the samples input 1's
/// new list held, which is what the window measures and exports.
class DoneEvents {
public:
    struct Seen {
        int sweep;
        int samples;
    };

    explicit DoneEvents(MainFrame* frame) : frame(frame) {
        vantor_sim::clearCallLog();
        frame->rcPanel->singleButton->Bind(VANTOR_DATA_MANAGER_DONE, &DoneEvents::OnDone, this);
    }
    ~DoneEvents() {
        frame->rcPanel->singleButton->Unbind(VANTOR_DATA_MANAGER_DONE, &DoneEvents::OnDone, this);
    }

    std::vector<Seen> seen;

private:
    void OnDone(wxCommandEvent& event) {
        seen.push_back({AcceptedRequests(), frame->graphPanel->newTraceData[0].size()});
        event.Skip();
    }

    MainFrame* frame;
};

}  // namespace

class LostSweep : public AppTest, public ::testing::WithParamInterface<LossCase> {
protected:
    /// Measurements taken of input 1 since the window opened or its
    /// statistics last started again.
    size_t Measured() const {
        return MeasurementsOf(frame)->inputs[0].statistics[static_cast<size_t>(Quantity::Mean)].count();
    }

    /// "Save CSV..." answered with a file of the test's folder; the file's
    /// lines, none if it was not written.
    std::vector<std::string> SaveCsvLines(const char* name) {
        const fs::path path = folder.path / name;
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        RunMenu(frame, Vantor_Save_CSV);
        std::vector<std::string> lines;
        const std::string text = ReadFile(path);
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    TempFolder folder;
};

// The instrument is lost at a chosen point of a slow sweep, in each run mode,
// and comes back. The lost sweep is never taken for a complete one: no done
// event, nothing measured or exported of it, the run mode kept, and the next
// sweep is taken once the instrument is back.
TEST_P(LostSweep, IsNeverTakenAsASweepAndTheNextOneIs) {
    const auto& [fault, mode, moment] = GetParam();
    // A sweep of 2400 samples takes a quarter of a second.
    ASSERT_NO_FATAL_FAILURE(Launch("speed=0.05"));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1});
    SetTimeBase(kOneMsPerDiv);
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    ASSERT_NE(MeasurementsOf(frame), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return frame->dManager->data_request.load() == nullptr && !frame->dManager->madeRequest &&
               !wxTheApp->HasPendingEvents();
    }));
    DoneEvents done(frame);
    vantor_sim::commandBeforeCall(moment.call, moment.nth, fault.command);
    frame->rcPanel->SetSelection(static_cast<int>(mode));

    ASSERT_TRUE(PumpUntil([] { return vantor_sim::commandBeforeCallAnswer() == "ok"; })) << RecentCalls();
    ASSERT_TRUE(PumpUntil([&, &fault = fault] {
        if (fault.handleStaysOpen)
            return frame->dManager->data_request.load() == nullptr;
        return Vantor.load() == nullptr && !frame->rcPanel->continuousButton->IsEnabled();
    })) << "the thread kept the lost sweep:\n"
        << RecentCalls();
    ASSERT_TRUE(PumpUntil([] { return !wxTheApp->HasPendingEvents(); }));
    EXPECT_EQ(frame->rcPanel->GetSelection(), static_cast<int>(mode)) << "the run mode changed";
    EXPECT_TRUE(done.seen.empty()) << "the lost sweep was posted as done";
    EXPECT_EQ(Measured(), 0u) << "the lost sweep was measured";
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(frame->graphPanel->newTraceData[c].empty())
            << "the lost sweep is still shown: input " << c + 1;
        EXPECT_TRUE(frame->graphPanel->oldTraceData[c].empty())
            << "the sweep before is still shown: input " << c + 1;
    }
    if (fault.handleStaysOpen) {
        // Still connected, so a save is possible now: it holds no sample.
        EXPECT_EQ(SaveCsvLines("lost.csv"), std::vector<std::string>{"Time (ms), Ch 1 (volts)"});
        frame->rcPanel->SetSelection(static_cast<int>(mode));
        // The power monitor asks for a sweep when it sees the instrument wake.
        ASSERT_TRUE(PumpUntil([&] { return frame->pmPanel->pmStatusScope->GetLabel() == "Power is Off"; }));
    }

    ASSERT_EQ(vantor_sim::command(fault.comeBack), "ok");
    if (mode == Mode::Single) {
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }, 20))
            << "the single sweep was not taken:\n"
            << RecentCalls();
    } else {
        ASSERT_TRUE(PumpUntil([&] { return !done.seen.empty(); }, 20)) << RecentCalls();
    }
    for (const DoneEvents::Seen& seen : done.seen) {
        EXPECT_GE(seen.sweep, 2) << "a done event for the lost sweep";
        EXPECT_EQ(seen.samples, kSweepSamples);
    }
    EXPECT_EQ(Measured(), done.seen.size());
    if (mode == Mode::Single) {
        EXPECT_EQ(done.seen.size(), 1u);
        EXPECT_EQ(SaveCsvLines("next.csv").size(), 1u + kSweepSamples);
    }
}

namespace {

const Fault kFaults[] = {
    {"Unplug", "unplug", "plug", false},
    {"BusError", "comm-error", "plug", false},
    {"PowerLoss", "sleep", "wake", true},
};

const Moment kMoments[] = {
    {"AtTheFirstRead", "Vantor_read_data", 1},
    {"AtAReadMidSweep", "Vantor_read_data", 4 * kSweepSamples / 2 + 1},
    {"BetweenSamplesMidSweep", "Vantor_request_has_data", kSweepSamples / 2 + 1},
    {"AfterTheLastSample", "Vantor_wait_for_request_finish", 1},
    // Samples read but not yet handed to the lists: the blocks of this sweep
    // are 200 samples (1 ms of it), so no block ends here. The first comes
    // right after input 1's sample.
    {"AtAReadMidBlock", "Vantor_read_data", 4 * 1277 + 2},
    {"BetweenSamplesMidBlock", "Vantor_request_has_data", 1277 + 1},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Losses, LostSweep,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Mode::Single, Mode::Continuous),
                                            ::testing::ValuesIn(kMoments)),
                         [](const auto& info) { return Describe(info.param); });

namespace {

/// Whether the list holds samples 0, 1, 2... of a sweep of `samples`, each
/// once and in order, as far as it goes.
::testing::AssertionResult HoldsTheSweepFromItsStart(plotDataList& trace, int samples) {
    trace.listlock();
    int index = 0;
    int wrong = -1;
    double x = 0;
    for (auto it = trace.begin_locked(); it != trace.end_locked() && wrong < 0; ++it, ++index) {
        if (it->first != double(index) / (samples - 1)) {
            wrong = index;
            x = it->first;
        }
    }
    trace.listunlock();
    if (wrong < 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pair " << wrong << " of " << index << " is sample " << x * (samples - 1);
}

struct WholeSweepCase {
    const char* name;
    int inputs;
    int timeBase;
};

void PrintTo(const WholeSweepCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class WholeSweep : public AppTest, public ::testing::WithParamInterface<WholeSweepCase> {};

// Sweeps whose length is not a whole number of the blocks the samples reach
// the lists in: the last, partial block is in before the sweep is posted as
// done, and every input holds the sweep exactly once.
TEST_P(WholeSweep, IsInTheListsWhenItIsPostedDone) {
    const WholeSweepCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn(FirstInputs(c.inputs));
    SetTimeBase(c.timeBase);
    ASSERT_TRUE(PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }));
    const int samples = (c.inputs >= 3 ? 12 : c.inputs == 2 ? 24 : 48) * TimeSlider::sampDiv[c.timeBase];
    DoneEvents done(frame);

    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && !done.seen.empty(); }))
        << RecentCalls();
    ASSERT_EQ(done.seen.size(), 1u);
    EXPECT_EQ(done.seen[0].samples, samples) << "what the window measured and exported";
    for (int c2 = 0; c2 < c.inputs; ++c2) {
        plotDataList& trace = frame->graphPanel->newTraceData[c2];
        EXPECT_EQ(trace.size(), samples) << "input " << c2 + 1;
        EXPECT_TRUE(HoldsTheSweepFromItsStart(trace, samples)) << "input " << c2 + 1;
        EXPECT_TRUE(frame->graphPanel->oldTraceData[c2].empty()) << "input " << c2 + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Acquisition, WholeSweep,
                         ::testing::Values(WholeSweepCase{"FourInputsAt200us", 4, 12},
                                           WholeSweepCase{"ThreeInputsAt200us", 3, 12},
                                           WholeSweepCase{"TwoInputsAt50us", 2, 14},
                                           WholeSweepCase{"OneInputAt10us", 1, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A setting changed in the middle of a slow sweep stops it and clears the
// traces: nothing read of it before the change, handed over or not, comes
// back with the next sweep, which is taken whole.
TEST_F(Acquisition, InterruptMidSweepLeavesNothingOfThatSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=0.05"));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1});
    SetTimeBase(kOneMsPerDiv);
    plotDataList& fresh = frame->graphPanel->newTraceData[0];
    DataManager* data = frame->dManager;
    // The samples input 1's list held at each done event of a sweep asked
    // for after the interrupt (one queued before it is stale, and ignored).
    std::vector<int> takenSweeps;
    auto onDone = [&](wxCommandEvent& event) {
        if (static_cast<unsigned>(event.GetExtraLong()) == data->interruptions)
            takenSweeps.push_back(fresh.size());
        event.Skip();
    };
    frame->rcPanel->singleButton->Bind(VANTOR_DATA_MANAGER_DONE, onDone);
    for (const int readSoFar : {150, 1277, 2250}) {
        SCOPED_TRACE(testing::Message() << readSoFar << " samples read");
        frame->rcPanel->SetSelection(2);
        ASSERT_TRUE(PumpUntil([&] {
            return data->data_request.load() == nullptr && !data->madeRequest &&
                   !wxTheApp->HasPendingEvents();
        }));
        frame->rcPanel->SetSelection(0);
        ASSERT_TRUE(PumpUntil([&] { return fresh.size() >= readSoFar; })) << RecentCalls();
        takenSweeps.clear();

        data->Interrupt();
        ASSERT_TRUE(PumpUntil([&] { return !takenSweeps.empty(); }, 20)) << RecentCalls();
        for (const int samples : takenSweeps)
            EXPECT_EQ(samples, kSweepSamples);
        EXPECT_TRUE(HoldsTheSweepFromItsStart(fresh, kSweepSamples));
    }
    frame->rcPanel->singleButton->Unbind(VANTOR_DATA_MANAGER_DONE, onDone);
}
