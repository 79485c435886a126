// Starting without an instrument, connecting, losing it, the firmware path and
// closing the window: the main window and the acquisition thread together.
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "powerMonitor.h"
#include "runControl.h"
#include "screenScale.h"

namespace {

// The tests launch the program with options for the simulated instrument, change its condition by
// text commands, and follow how the acquisition thread and the window react. The thread reaches
// the window through queued calls, which run when the GUI thread dispatches events, so the tests
// pump until a condition holds. QueuedCallLog records these calls and is created before Launch to
// catch the first ones. Positions in it prove order: a search from a remembered position ignores
// what came earlier. The call log of the instrument shows the opens, requests and loader searches,
// and the last tests close the window in three different states.
const std::string kFailed = "Vantor failed to connect  ( o_O)";
// Find and Count look these texts up among the queued messages, so a new wording in the program
// needs the same change here.
const std::string kLost = "Vantor has lost connection, waiting to reconnect...  ( o_o)";
const std::string kSearching = "updating firmware...\nsearching for firmware loader...";
const std::string kReplug =
    "updating firmware...\nsearching for firmware loader...\nplease unplug Vantor and re-plug while holding "
    "button";
const std::string kWriting = "updating firmware...\nwriting firmware to device...";
const std::string kCompleted = "firmware update completed.\nunplug and re-plug Vantor";

// Counts since the call log was last cleared; the comparison adds 1 for a failed open and 0 for a
// successful one.
size_t FailedOpens() {
    size_t failed = 0;
    for (const vantor_sim::Call& call : CallsNamed("Vantor_open"))
        failed += call.status != SUCCESS;
    return failed;
}

/// Keeps the GUI thread busy, dispatching nothing, until `done` holds; false
/// after ten seconds.
bool BusyUntil(const std::function<bool()>& done) {
    // The steady clock is not moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Sleeps without handling events, which is the point here: calls queued by the thread pile
        // up unseen.
        wxMilliSleep(5);
    }
    return true;
}

// Looks at both the running sweep and the one before it, since either could still be drawn.
bool AllTracesEmpty(VantorGraphGL* graph) {
    for (int c = 0; c < 4; ++c) {
        if (!graph->newTraceData[c].empty() || !graph->oldTraceData[c].empty())
            return false;
    }
    return true;
}

}  // namespace

using Lifecycle = AppTest;

TEST_F(Lifecycle, WithoutInstrumentItRetriesAndStaysResponsiveUntilPluggedIn) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    EXPECT_EQ(frame->GetTitle(), "Vantor");
    EXPECT_TRUE(frame->IsShown());

    // Three failures against one message show that the attempts go on while the text is not sent
    // again.
    ASSERT_TRUE(PumpUntil([&] { return FailedOpens() >= 3 && queued.Count(kFailed) >= 1; }));
    EXPECT_EQ(queued.Count(kFailed), 1) << "a message on its way or on show is not queued again";
    EXPECT_TRUE(frame->mPanel->IsShown());
    EXPECT_FALSE(frame->graphPanel->IsShown());
    // The connection messages leave msgx at -1; the firmware messages use a scaled position of 40.
    EXPECT_EQ(frame->mPanel->msgx, -1);
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled()) << "disconnected: groups disabled";
    EXPECT_FALSE(frame->hasConnected);

    bool handled = false;
    // The lambda writes to a local variable, so the test has to wait for it before going on.
    frame->CallAfter([&] { handled = true; });
    EXPECT_TRUE(PumpUntil([&] { return handled; })) << "the GUI thread must keep dispatching";

    // Something else changes the strip, and the GUI thread is too busy to show
    // the next attempt's message before more attempts fail.
    frame->mPanel->ClearMessage();
    const size_t opens = FailedOpens();
    // Three more attempts fail while the message of the first is queued but not shown, the moment
    // when a second copy could slip in.
    ASSERT_TRUE(BusyUntil([&] { return FailedOpens() >= opens + 3; }));
    EXPECT_TRUE(PumpUntil([&] { return FailedOpens() >= opens + 6 && frame->mPanel->IsShown(); }));
    // One from the start and one after the clearing.
    EXPECT_EQ(queued.Count(kFailed), 2) << "the message comes back, queued once";

    // The current length is the index of the next entry, so the searches below skip what was
    // queued before the plug.
    const size_t before = queued.entries.size();
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    // The position matters as well as the presence: the entry of the frame is looked for from here
    // on.
    const int cleared = queued.Find("", before);
    ASSERT_GE(cleared, 0) << "the message is cleared";
    EXPECT_GT(queued.Find("frame", cleared), cleared) << "then Startup runs";
    EXPECT_TRUE(frame->hasConnected);
    EXPECT_FALSE(frame->mPanel->IsShown());
    EXPECT_TRUE(frame->graphPanel->IsShown());
    EXPECT_TRUE(SimState()["channels"][0]["on"]) << "channel 1 comes on";
    EXPECT_TRUE(frame->icPanels[0]->ooButton->GetValue());
    EXPECT_TRUE(WaitRequests(1)) << "and sweeps start";
}

TEST_F(Lifecycle, CommErrorDuringSweepDisconnectsAndPlugResumes) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(0);  // 2 s/div: the sweep is still running when the instrument drops out
    // The first samples prove that a sweep is under way, so the error meets it in the middle.
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 0; }));

    const size_t before = queued.entries.size();
    ASSERT_EQ(vantor_sim::command("comm-error"), "ok");
    // The failed attempt comes last in the expected order, so once it is logged the shutdown and
    // the loss must be there too.
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kFailed, before) >= 0; }));
    const int shutdown = queued.Find("frame", before);
    const int lost = queued.Find(kLost, before);
    ASSERT_GE(shutdown, 0);
    EXPECT_GT(lost, shutdown) << "Shutdown is queued before the reconnect loop reports the loss";
    // Being direct neighbours shows that nothing else was queued between the two messages.
    EXPECT_EQ(queued.Find(kFailed, before), lost + 1) << "the next attempt replaces the loss message";
    EXPECT_EQ(queued.Count(kLost), 1);
    EXPECT_TRUE(AllTracesEmpty(frame->graphPanel));
    EXPECT_EQ(Vantor.load(), nullptr);
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());

    // Otherwise the requests made before the error would satisfy the last wait.
    vantor_sim::clearCallLog();
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    EXPECT_TRUE(WaitRequests(1)) << "sweeps resume";
}

// Unplugged while no sweep runs: the next request finds it gone and the window
// disconnects instead of staying on a dead handle.
TEST_F(Lifecycle, UnplugWhileStoppedDisconnectsOnTheNextRequest) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    // The power monitor's poll would notice the loss by itself; held here so
    // that only the request path is tested.
    frame->pmPanel->refreshTimer->Stop();
    // Short sweeps, so that one that started just before Stop ends at once.
    SetTimeBase(10);
    // Selection 2 is Stop: the thread then waits for a request and leaves the instrument alone.
    frame->rcPanel->SetSelection(2);
    // Done events still queued belong to sweeps from before Stop and are ignored.
    ASSERT_TRUE(PumpUntil([&] { return frame->dManager->data_request.load() == nullptr; }));
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    // Empties the queue first, so that the handle is checked when no earlier event can still
    // change it.
    ASSERT_TRUE(PumpUntil([] { return !wxTheApp->HasPendingEvents(); }));
    ASSERT_NE(Vantor.load(), nullptr) << "nothing has asked the instrument anything yet";

    const size_t before = queued.entries.size();
    // Leaving Stop makes the request that runs into the missing instrument.
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kLost, before) >= 0; }));
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());

    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
}

TEST_F(Lifecycle, FirmwareMismatchTakesTheFirmwarePathUntilReplugged) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch("fw=0.9,replug-after=1000"));
    // The first refused open leads to the firmware path; the second comes after the write, while
    // the instrument is not plugged in again. Waiting for both makes the check of the opens below
    // cover that time too.
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted) >= 0 && FailedOpens() >= 2; }));
    const int searching = queued.Find(kSearching);
    const int writing = queued.Find(kWriting);
    const int completed = queued.Find(kCompleted);
    ASSERT_GE(searching, 0);
    EXPECT_GT(writing, searching);
    EXPECT_GT(completed, writing);
    // The text asking for a re-plug belongs to a search that keeps failing.
    EXPECT_EQ(queued.Find(kReplug), -1) << "the loader was found at once";
    EXPECT_EQ(frame->mPanel->msgx, ScaledX(40));
    EXPECT_EQ(FailedOpens(), CallsNamed("Vantor_open").size()) << "unopenable until plugged in again";

    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    EXPECT_FALSE(frame->mPanel->IsShown());
    // The version written is the one the library reports for itself, so it is asked for here
    // instead of being a fixed number.
    EXPECT_DOUBLE_EQ(SimState()["fw"].get<double>(), [] {
        double api = 0;
        Vantor_check_API_version(&api);
        return api;
    }());
}

TEST_F(Lifecycle, LoaderThatIsNotFoundAsksForAReplugFromTheSixthFailure) {
    QueuedCallLog queued;
    // Seven failures go past the sixth, where the text changes, and still let the search succeed
    // afterwards.
    ASSERT_NO_FATAL_FAILURE(Launch("fw=0.9,loader-after=7,replug-after=1000"));
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted) >= 0; }));
    const int searching = queued.Find(kSearching);
    const int replug = queued.Find(kReplug);
    ASSERT_GE(searching, 0);
    EXPECT_GT(replug, searching);
    // The request to re-plug must come while the search is going on, before the write begins.
    EXPECT_GT(queued.Find(kWriting), replug);
    EXPECT_EQ(CallsNamed("Vantor_find_firmware_loader").size(), 8u) << "seven failures, then found";
}

TEST_F(Lifecycle, FirmwareWriteCutShortSearchesForTheLoaderAgain) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch("fw=0.9,replug-after=1000"));
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kWriting) >= 0; }));
    // Pulled out as soon as the message is queued, while the write is still running.
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    // Starts one entry after the writing message, because the first search was logged before it
    // and would match at once. The wait above ensures that the entry exists.
    const size_t afterWriting = queued.Find(kWriting) + 1;
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kSearching, afterWriting) >= 0; }))
        << "the failed write sends the thread back to the loader search";
    // A write that failed must not be announced as completed.
    EXPECT_EQ(queued.Find(kCompleted), -1);

    // Two plugs are needed: this one lets the loader be found and the write be repeated, the next
    // is the re-plug after the completed update.
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted) >= 0; }));
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
}

// The instrument comes back from the write still on its old firmware: the
// refused opens must lead back to the firmware path, not to the completed
// message for good.
TEST_F(Lifecycle, FirmwareWriteThatDidNotTakeIsWrittenAgain) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch("fw=0.9,replug-after=1000"));
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted) >= 0; }));
    // Set before the plug, since the first open after it already reads the version.
    ASSERT_EQ(vantor_sim::command("fw 0.9"), "ok");
    ASSERT_EQ(vantor_sim::command("plug"), "ok");

    // The search text was also queued before the first write, so looking from the completed
    // message finds the second round.
    const size_t completed = queued.Find(kCompleted);
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kSearching, completed) >= 0; }))
        << "the refused open sends the thread back to the loader";
    const int searching = queued.Find(kSearching, completed);
    // Starts from the second search for the same reason: the first completed message would end the
    // wait at once.
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted, searching) >= 0; }));
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    double api = 0;
    Vantor_check_API_version(&api);
    EXPECT_DOUBLE_EQ(SimState()["fw"].get<double>(), api);
}

struct CloseCase {
    const char* name;
    const char* simOptions;
    bool connect;
    int timeBase;  // -1: leave it; with run mode Stop the thread waits for a request
};

// The test library finds this by the type of its argument, so it has to stay in the namespace of
// CloseCase. Failures then show the name of the case instead of its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the common fixture with the parameter, so the test can pass the options of its case to
// Launch.
class CloseWhile : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWhile, EndsPromptlyWithTheDeviceClosed) {
    const CloseCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch(c.simOptions));
    if (c.connect) {
        ASSERT_TRUE(WaitConnected());
        if (c.timeBase < 0) {
            // With Stop the thread has nothing to measure, and the close must wake it from its
            // wait.
            frame->rcPanel->SetSelection(2);
        } else {
            SetTimeBase(c.timeBase);
            // Closing before the first samples could miss the sweep that this case is about.
            ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 0; }));
        }
    } else {
        // Waits for the first search, so the close meets the thread inside the firmware path.
        ASSERT_TRUE(PumpUntil([] { return !CallsNamed("Vantor_find_firmware_loader").empty(); }));
    }

    // A 2 s/div sweep lasts 24 s and the loader is never found: a close that
    // waited for either would miss this bound.
    ASSERT_TRUE(CloseWindow(10.0));
    // Asked of the simulated instrument, which outlives the window; the frame is not used after
    // the close.
    EXPECT_FALSE(SimState()["open"].get<bool>());
    // In the loader case no open succeeded, so no call to close the device is demanded.
    if (c.connect) {
        EXPECT_FALSE(CallsNamed("Vantor_close").empty());
    }
}

// The last argument turns the names of the cases into parts of test names, so they must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Lifecycle, CloseWhile,
                         ::testing::Values(CloseCase{"WaitingForRequest", "", true, -1},
                                           CloseCase{"SweepingAt2sPerDiv", "", true, 0},
                                           CloseCase{"SearchingForLoader", "fw=0.9,loader-after=1000", false,
                                                     -1}),
                         [](const auto& info) { return std::string(info.param.name); });
