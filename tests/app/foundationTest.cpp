// Faults found by using the program: a stale sweep-done event ending a Single
// sweep, a firmware write that did not take, and the window's size on a
// scaled (HiDPI) screen.
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dataManager.h"
#include "mainframe.h"
#include "runControl.h"
#include "screenScale.h"

namespace {

constexpr int kTenMicrosecondsPerDiv = 16;
constexpr int kSweepOfOneChannelAtTenMicroseconds = 48 * 10;

const std::string kSearching = "updating firmware...\nsearching for firmware loader...";
const std::string kCompleted = "firmware update completed.\nunplug and re-plug Vantor";

}  // namespace

using Foundation = AppTest;

// Continuous sweeps at 10 us/div follow each other so fast that the done event
// of the last one is usually still queued when Single is clicked.
TEST_F(Foundation, SingleClickedWhileSweepingFastTakesOneWholeSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(kTenMicrosecondsPerDiv);
    RunControl* run = frame->rcPanel;
    plotDataList& trace = frame->graphPanel->newTraceData[0];
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Click(run->continuousButton);
        vantor_sim::clearCallLog();
        ASSERT_TRUE(WaitRequests(3)) << RecentCalls();

        Click(run->singleButton);
        ASSERT_TRUE(PumpUntil([&] { return run->isStopped(); })) << RecentCalls();
        EXPECT_EQ(trace.size(), kSweepOfOneChannelAtTenMicroseconds) << RecentCalls();
        EXPECT_TRUE(frame->graphPanel->oldTraceData[0].empty()) << "the sweep ran to its end";
    }
}

// The instrument comes back from the write still on its old firmware: the
// refused opens must lead back to the firmware path, not to the completed
// message for good.
TEST_F(Foundation, FirmwareWriteThatDidNotTakeIsWrittenAgain) {
    QueuedCallLog queued;
    ASSERT_NO_FATAL_FAILURE(Launch("fw=0.9,replug-after=1000"));
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted) >= 0; }));
    ASSERT_EQ(vantor_sim::command("fw 0.9"), "ok");
    ASSERT_EQ(vantor_sim::command("plug"), "ok");

    const size_t completed = queued.Find(kCompleted);
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kSearching, completed) >= 0; }))
        << "the refused open sends the thread back to the loader";
    const int searching = queued.Find(kSearching, completed);
    ASSERT_TRUE(PumpUntil([&] { return queued.Find(kCompleted, searching) >= 0; }));
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_TRUE(WaitConnected());
    double api = 0;
    Vantor_check_API_version(&api);
    EXPECT_DOUBLE_EQ(SimState()["fw"].get<double>(), api);
}

// Run at 96 dpi with the whole suite, and again with GDK_SCALE=2 and with
// Xft.dpi 192; VANTOR_EXPECT_DEVICE_SIZE then says what the screen should see.
TEST(Scaling, WindowOpensAtItsDesignSizeInDevicePixels) {
    const char* expectedText = std::getenv("VANTOR_EXPECT_DEVICE_SIZE");
    wxSize expected(1110, 690);
    if (expectedText) {
        ASSERT_EQ(std::sscanf(expectedText, "%dx%d", &expected.x, &expected.y), 2) << expectedText;
    }

    MainFrame* frame = OpenMainWindow("absent");
    ASSERT_NE(frame, nullptr);
    const double scale = frame->GetContentScaleFactor();
    EXPECT_DOUBLE_EQ(scale, ScreenScaleFactor());
    EXPECT_EQ(frame->GetSize() * scale, expected);
    EXPECT_EQ(wxSize(ScaledX(1110), ScaledY(690)) * scale, expected);
    EXPECT_TRUE(CloseMainWindow());
}
