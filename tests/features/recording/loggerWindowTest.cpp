// The logger on the simulated instrument: A1's known sine logged each sweep
// and over intervals, the file as a CSV reader sees it, an unplug and replug
// as rows with logging going on, and a file that can grow no more stopping
// the log with a message and whole rows left.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "appHarness.h"
#include "common/findFeature.h"
#include "dialogs.h"
#include "files.h"
#include "inputControl.h"
#include "mainframe.h"
#include "pump.h"
#include "recording/loggerFeature.h"
#include "recording/trendCanvas.h"
#include "recordingFiles.h"
#include "runControl.h"

namespace fs = std::filesystem;

using namespace recording_test;

namespace {

constexpr int kOneMsPerDiv = 10;

class Logger : public AppTest {
protected:
    /// Connected and stopped, input 1 on with A1's 1 kHz, 2 V sine, at
    /// 1 ms/div, the window open.
    void Open(const std::string& sim) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({1});
        Analog(1, 1000, 2.0, SINE_WAVE);
        SetTimeBase(kOneMsPerDiv);
        ASSERT_TRUE(RunMenu(frame, Vantor_Logger));
        window = FindFeature<LoggerFeature>(*frame)->Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
        path = folder.path / "log.csv";
    }

    /// "Start..." with the file chosen in its dialog.
    void Start() {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, path.string());
        ASSERT_TRUE(Click(window->startButton));
        ASSERT_TRUE(window->Logging()) << window->StatusText();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.shown[0].isFileDialog);
    }

    /// One complete single sweep, which the window has taken once it returns.
    void TakeSweep() {
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        ASSERT_TRUE(PumpUntilIdle());
    }

    /// The number of rows of readings (events left out) in the log so far.
    std::size_t ReadingRows() const {
        const LogFile file(path);
        std::size_t n = 0;
        for (const auto& row : file.rows)
            n += row.back().empty();
        return n;
    }

    TempFolder folder;
    fs::path path;
    LoggerWindow* window = nullptr;
};

}  // namespace

// Each single sweep is one row: frequency, amplitude, mean and RMS of the
// sine equal their analytic values within the uncertainty logged beside
// them; the watts are logged, inputs off are not; the trend holds every row
// and its cursor reads them.
TEST_F(Logger, EachSweepIsARowOfReadingsWithinTheirUncertainty) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0"));
    std::vector<std::string> checked;
    for (unsigned i = 0; i < window->readingsList->GetCount(); ++i) {
        if (window->readingsList->IsChecked(i))
            checked.push_back(window->readingsList->GetString(i).utf8_string());
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"Ch1 Amplitude (V)", "Ch1 Mean (V)", "Ch1 RMS (V)",
                                                 "Ch1 Frequency (Hz)", "USB power (W)"}));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(window->readingsList->IsEnabled()) << "the readings are fixed while logging";
    constexpr int kSweeps = 5;
    for (int s = 0; s < kSweeps; ++s)
        ASSERT_NO_FATAL_FAILURE(TakeSweep());
    window->StopLogging();

    const LogFile file(path);
    ASSERT_TRUE(file.whole);
    EXPECT_EQ(file.titles.front(), "time");
    EXPECT_EQ(file.titles.back(), "event");
    ASSERT_EQ(file.rows.size(), std::size_t(kSweeps));
    const struct {
        const char* reading;
        const char* unit;
        double expected;
    } analytic[] = {{"Ch1 Frequency", "Hz", 1000.0},
                    {"Ch1 Amplitude", "V", 4.0},
                    {"Ch1 Mean", "V", 0.0},
                    {"Ch1 RMS", "V", std::sqrt(2.0)}};
    double lastSeconds = -1;
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        for (const auto& a : analytic) {
            const std::string unit = std::string(" (") + a.unit + ")";
            const double uncertainty = file.Number(r, a.reading + std::string(" uncertainty k=2") + unit);
            EXPECT_GT(uncertainty, 0) << a.reading;
            EXPECT_NEAR(file.Number(r, a.reading + unit), a.expected, uncertainty) << a.reading;
        }
        const double watts = file.Number(r, "USB power (W)");
        EXPECT_GT(watts, 0.3);
        EXPECT_LT(watts, 2.5);
        const double seconds = file.Number(r, "seconds");
        EXPECT_GT(seconds, lastSeconds);
        lastSeconds = seconds;
    }

    const TrendHistory& history = window->History();
    ASSERT_EQ(history.Readings(), 5u);
    EXPECT_EQ(history.Series(3).size(), std::size_t(kSweeps)) << "the frequency's trend";
    window->canvas->SetCursorHours(history.Series(3)[2].hours);
    const std::string readout = window->cursorText->GetLabel().utf8_string();
    EXPECT_NE(readout.find("Ch1 Frequency 1.000 kHz"), std::string::npos) << readout;
    EXPECT_NE(readout.find("Ch1 RMS 1.414 V"), std::string::npos) << readout;
}

// Every N seconds, a row of the minimum, maximum and mean of the sweeps in
// between, however many sweeps came: rows no closer than the interval, no
// more of them than the time logged holds.
TEST_F(Logger, AnIntervalLogsTheMinimumMaximumAndMeanOfItsSweeps) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=3"));
    window->intervalChoice->SetSelection(1);
    window->intervalSeconds->SetValue(0.5);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Start());
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return window->Log().Rows() >= 4; }, 30));
    window->StopLogging();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    frame->rcPanel->SetSelection(2);

    const LogFile file(path);
    ASSERT_TRUE(file.whole);
    ASSERT_GE(file.rows.size(), 4u);
    EXPECT_LE(file.rows.size(), static_cast<std::size_t>(elapsed / 0.5));
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        // A timer fires a few milliseconds early at most.
        EXPECT_GE(file.Number(r, "seconds"), 0.5 * (r + 1) - 0.02);
        const double low = file.Number(r, "Ch1 Frequency min (Hz)");
        const double high = file.Number(r, "Ch1 Frequency max (Hz)");
        const double mean = file.Number(r, "Ch1 Frequency mean (Hz)");
        EXPECT_LE(low, mean);
        EXPECT_LE(mean, high);
        EXPECT_NEAR(mean, 1000.0, 1.0);
        EXPECT_GT(file.Number(r, "Ch1 RMS max (V)"), file.Number(r, "Ch1 RMS min (V)"))
            << "the noise's spread";
    }
}

// Unplugged and plugged in again while sweeping: a row says it was lost, one
// that it was found, and readings follow by themselves.
TEST_F(Logger, AnUnplugAndReplugAreRowsAndLoggingGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0"));
    ASSERT_NO_FATAL_FAILURE(Start());
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return ReadingRows() >= 2; }));
    ASSERT_TRUE(Reconnect());
    // Plugged in, the instrument starts afresh: A1 is off until set again,
    // and the rows in between log a flat input.
    Analog(1, 1000, 2.0, SINE_WAVE);
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] {
        const LogFile file(path);
        const std::size_t frequency = file.Column("Ch1 Frequency (Hz)");
        return file.rows.size() > 4 && !file.rows.back()[frequency].empty();
    })) << ReadFile(path);
    frame->rcPanel->SetSelection(2);
    window->StopLogging();

    const LogFile file(path);
    ASSERT_TRUE(file.whole);
    std::vector<std::string> events;
    for (const auto& row : file.rows) {
        if (!row.back().empty())
            events.push_back(row.back());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"instrument lost", "instrument found"}));
    EXPECT_NEAR(file.Number(file.rows.size() - 1, "Ch1 Frequency (Hz)"), 1000.0, 1.0);
}

// The file reaches the process's size limit mid-run: the log stops with a
// message naming the file and the reason, and what was written stays whole
// rows; the window can start again.
TEST_F(Logger, AFileThatCanGrowNoMoreStopsTheLogWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0"));
    ASSERT_NO_FATAL_FAILURE(Start());
    DialogRecorder dialogs;
    {
        FileSizeLimit limit(3000);
        frame->rcPanel->SetSelection(0);
        ASSERT_TRUE(PumpUntil([&] { return !window->Logging(); }, 30)) << window->StatusText();
        frame->rcPanel->SetSelection(2);
    }
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.shown.empty(); }));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const std::string message = dialogs.shown[0].message;
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("as large as this system allows"), std::string::npos) << message;
    EXPECT_TRUE(window->startButton->IsEnabled());
    EXPECT_EQ(window->StatusText(), "Not logging.");

    const LogFile file(path);
    EXPECT_TRUE(file.whole);
    EXPECT_LE(fs::file_size(path), 3000u);
    EXPECT_GT(file.rows.size(), 3u);
    EXPECT_NEAR(file.Number(file.rows.size() - 1, "Ch1 Frequency (Hz)"), 1000.0, 1.0);
}
