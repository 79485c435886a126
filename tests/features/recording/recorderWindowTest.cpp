// The stream recorder on the simulated instrument at 100 ms/div: the samples
// written are the sweeps the instrument sent, none lost or repeated, timed
// in increasing order; the WAV holds the same samples as sox reads them; a
// loss is marked and recording resumes; a write failure stops it with a
// message.
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"
#include "appHarness.h"
#include "common/findFeature.h"
#include "dialogs.h"
#include "files.h"
#include "inputControl.h"
#include "mainframe.h"
#include "pump.h"
#include "recording/recorderFeature.h"
#include "recordingFiles.h"
#include "runControl.h"

using namespace recording_test;

namespace {

class Recorder : public AppTest {
protected:
    /// Connected and stopped, inputs 1 and 2 on with A1's sine and A2's
    /// triangle, at 100 ms/div, the window open.
    void Open(const std::string& sim) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({1, 2});
        Analog(1, 5, 2.0, SINE_WAVE);
        Analog(2, 3, 1.0, TRIANGLE_WAVE);
        SetTimeBase(kFastestRecordedTimeBase);
        ASSERT_TRUE(RunMenu(frame, Vantor_Stream_Recorder));
        window = FindFeature<RecorderFeature>(*frame)->Window();
        ASSERT_NE(window, nullptr);
        path = folder.path / "recording.csv";
    }

    /// One complete single sweep, its inputs' volts kept in `sent`.
    void TakeSweep() {
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 30))
            << RecentCalls();
        ASSERT_TRUE(PumpUntilIdle());
        for (int c = 0; c < 2; ++c) {
            const std::vector<double>& volts = frame->lastSweep.volts[c];
            sent[c].insert(sent[c].end(), volts.begin(), volts.end());
        }
    }

    /// The samples of each input's column, in order, and whether the times
    /// of every row increase.
    struct Samples {
        std::vector<double> volts[2];
        bool increasing = true;
        std::vector<std::string> events;
        std::size_t emptyCells = 0;
    };
    Samples Read() const {
        const LogFile file(path);
        EXPECT_TRUE(file.whole);
        EXPECT_EQ(file.titles, (std::vector<std::string>{"seconds", "Ch1 (V)", "Ch2 (V)", "event"}));
        Samples samples;
        double last = -1;
        for (const auto& row : file.rows) {
            const double seconds = std::stod(row[0]);
            if (!row[3].empty()) {
                samples.events.push_back(row[3]);
                samples.increasing = samples.increasing && seconds >= last;
                continue;
            }
            samples.increasing = samples.increasing && seconds > last;
            last = seconds;
            for (int c = 0; c < 2; ++c) {
                if (row[c + 1].empty())
                    ++samples.emptyCells;
                else
                    samples.volts[c].push_back(std::stod(row[c + 1]));
            }
        }
        return samples;
    }

    TempFolder folder;
    fs::path path;
    RecorderWindow* window = nullptr;
    std::vector<double> sent[2];
};

}  // namespace

// Three single sweeps, three requests in the instrument's call log: every
// sample of both inputs in the CSV exactly as the sweeps brought it, in
// order, and the WAV, read back by sox, the same samples as 32-bit floats.
TEST_F(Recorder, WritesEverySampleOfTheSweepsSentAndTheWavEqualsTheCsv) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=4,speed=20"));
    // Within sox's full scale of ±1, which it clips to.
    Analog(1, 5, 0.9, SINE_WAVE);
    Analog(2, 3, 0.5, TRIANGLE_WAVE);
    window->wavBox->SetValue(true);
    window->sigrokBox->SetValue(true);
    ASSERT_TRUE(window->StartRecording(path.string()));
    vantor_sim::clearCallLog();
    for (int s = 0; s < 3; ++s)
        ASSERT_NO_FATAL_FAILURE(TakeSweep());
    ASSERT_EQ(SweepRequests().size(), 3u) << RecentCalls();
    window->StopRecording();

    const Samples samples = Read();
    // Two inputs take 24 divisions' samples a sweep.
    ASSERT_EQ(sent[0].size(), 3u * 24 * 200);
    EXPECT_TRUE(samples.increasing);
    EXPECT_EQ(samples.emptyCells, 0u);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(samples.volts[c].size(), sent[c].size());
        EXPECT_EQ(samples.volts[c], sent[c]);
    }

    const fs::path wav = RecorderWindow::WavPathFor(path.string());
    const std::string info = CommandOutput("sox --i '" + wav.string() + "'");
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    const long rate = std::lround(1 / frame->lastSweep.IntervalS());
    EXPECT_NE(info.find("Sample Rate    : " + std::to_string(rate) + "\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("WARN"), std::string::npos) << info;
    EXPECT_NE(info.find("32-bit Floating Point PCM"), std::string::npos) << info;
    const fs::path raw = folder.path / "samples.f32";
    CommandOutput("sox '" + wav.string() + "' -t f32 '" + raw.string() + "'");
    const std::string bytes = ReadFile(raw);
    ASSERT_EQ(bytes.size(), sent[0].size() * 2 * sizeof(float));
    std::size_t unequal = 0;
    for (std::size_t i = 0; i < sent[0].size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            float read = 0;
            std::memcpy(&read, bytes.data() + (2 * i + c) * sizeof(float), sizeof(float));
            unequal += read != static_cast<float>(samples.volts[c][i]);
        }
    }
    EXPECT_EQ(unequal, 0u);

    // The sigrok segments, one a run, hold every sample between them.
    std::size_t segmentSamples = 0;
    const std::string stem = RecorderWindow::SigrokStemFor(path.string());
    for (unsigned n = 1; fs::exists(SegmentPath(stem, n)); ++n) {
        std::istringstream csv(CommandOutput("sigrok-cli -i '" + SegmentPath(stem, n) + "' -C Ch1 -O csv"));
        for (std::string line; std::getline(csv, line);)
            segmentSamples +=
                !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-');
    }
    EXPECT_EQ(segmentSamples, sent[0].size());
}

// Unplugged and plugged in again while sweeping: rows say so, the times go
// on increasing, and samples follow the return.
TEST_F(Recorder, ALossIsMarkedAndRecordingResumes) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=2,speed=50"));
    ASSERT_TRUE(window->StartRecording(path.string()));
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return window->Files()->Samples() >= 2 * 2400; }, 30));
    ASSERT_TRUE(Reconnect());
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(
        PumpUntil([&] { return Read().events.size() >= 2 && window->Files()->Samples() >= 5 * 2400; }, 30));
    frame->rcPanel->SetSelection(2);
    window->StopRecording();

    const LogFile file(path);
    const Samples samples = Read();
    EXPECT_TRUE(samples.increasing);
    ASSERT_GE(samples.events.size(), 2u);
    EXPECT_EQ(samples.events[samples.events.size() - 2], "instrument lost");
    EXPECT_EQ(samples.events.back(), "instrument found");
    EXPECT_TRUE(file.whole);
    ASSERT_FALSE(file.rows.empty());
    ASSERT_GT(file.rows.back().size(), 3u);
    EXPECT_TRUE(file.rows.back()[3].empty()) << "samples after the return";
}

// The file reaches the process's size limit: the writer stops, the window
// says which file and why, and the CSV holds whole rows.
TEST_F(Recorder, AWriteFailureStopsTheRecordingWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(Open("seed=2,speed=50"));
    ASSERT_TRUE(window->StartRecording(path.string()));
    DialogRecorder dialogs;
    {
        FileSizeLimit limit(100000);
        frame->rcPanel->SetSelection(0);
        ASSERT_TRUE(PumpUntil([&] { return !window->Recording(); }, 30)) << window->StatusText();
        frame->rcPanel->SetSelection(2);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].message.find(path.string()), std::string::npos) << dialogs.shown[0].message;
    EXPECT_NE(dialogs.shown[0].message.find("as large as this system allows"), std::string::npos);
    EXPECT_LE(fs::file_size(path), 100000u);
    EXPECT_TRUE(LogFile(path).whole);
}

// Faster than 100 ms/div the display does not roll: the recorder says so
// and records nothing.
TEST_F(Recorder, RefusesFasterTimeBases) {
    ASSERT_NO_FATAL_FAILURE(Open("noise=0"));
    SetTimeBase(kFastestRecordedTimeBase + 1);
    DialogRecorder dialogs;
    EXPECT_FALSE(window->StartRecording(path.string()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, "The stream recorder records at 100 ms/div and slower.");
    EXPECT_FALSE(fs::exists(path));
}
