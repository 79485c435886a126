// The stream recorder's files: the CSV and the sigrok segments hold every
// sample handed over, a segment closing at a gap, a new interval or its
// size, each read back whole by sigrok-cli, also when the writing process
// was killed mid-recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "measurementLog.h"
#include "streamRecording.h"

namespace fs = std::filesystem;

namespace {

/// `n` samples of a ramp from `first`, a different slope for each input.
SampleBlock Ramp(double startS, double intervalS, std::size_t n, double first) {
    SampleBlock block;
    block.startS = startS;
    block.intervalS = intervalS;
    block.volts.resize(2);
    for (std::size_t i = 0; i < n; ++i) {
        block.volts[0].push_back(first + 0.001 * static_cast<double>(i));
        block.volts[1].push_back(-first - 0.002 * static_cast<double>(i));
    }
    return block;
}

struct Segment {
    std::string show;             ///< sigrok-cli --show
    std::vector<float> volts[2];  ///< Ch1 and Ch2 as sigrok-cli reads them
};

Segment ReadSegment(const fs::path& file) {
    Segment segment;
    segment.show = CommandOutput("sigrok-cli -i '" + file.string() + "' --show");
    std::istringstream csv(CommandOutput("sigrok-cli -i '" + file.string() + "' -C Ch1,Ch2 -O csv"));
    std::string line;
    while (std::getline(csv, line)) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        double a = 0, b = 0;
        char comma = 0;
        std::istringstream cells(line);
        cells >> a >> comma >> b;
        segment.volts[0].push_back(static_cast<float>(a));
        segment.volts[1].push_back(static_cast<float>(b));
    }
    return segment;
}

std::vector<fs::path> Sessions(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const std::string& name : SortedNames(folder)) {
        if (fs::path(name).extension() == ".sr")
            found.push_back(folder / name);
    }
    return found;
}

}  // namespace

// Three runs: 1200 samples at 1 ms that fill a segment of 1000 and more, a
// gap, 300 more, then 200 at 2 ms. The CSV has each sample and the gap; the
// segments are the runs, each at its own rate, the samples as float32 in order.
TEST(StreamRecording, SegmentsCloseAtTheirSizeAGapAndANewIntervalAndHoldEverySample) {
    TempFolder folder;
    RecordingFiles files;
    files.csv = (folder.path / "rec.csv").string();
    files.wav = (folder.path / "rec.wav").string();
    files.sigrokStem = (folder.path / "rec").string();
    files.segmentSamples = 1000;
    StreamRecording recording({"Ch1", "Ch2"}, "2027-01-04T00:00:00.000Z");
    ASSERT_TRUE(recording.Open(files)) << recording.Error();
    const std::vector<SampleBlock> blocks = {Ramp(0.0, 1e-3, 400, 0.0), Ramp(0.4, 1e-3, 400, 0.4),
                                             Ramp(0.8, 1e-3, 400, 0.8)};
    for (const SampleBlock& b : blocks)
        ASSERT_TRUE(recording.Push(b));
    SampleBlock gap;
    gap.startS = 1.2;
    gap.event = "gap";
    ASSERT_TRUE(recording.Push(gap));
    ASSERT_TRUE(recording.Push(Ramp(2.0, 1e-3, 300, 2.0)));
    ASSERT_TRUE(recording.Push(Ramp(2.3, 2e-3, 200, 3.0)));
    recording.Close();
    ASSERT_FALSE(recording.Failed()) << recording.Error();
    EXPECT_EQ(recording.Samples(), 1700u);
    EXPECT_TRUE(recording.WavIncomplete());
    EXPECT_EQ(recording.Segments(), 3u);

    const struct {
        std::size_t samples;
        const char* rate;
        double first;
    } expected[] = {
        {1200, "Samplerate: 1000", 0.0}, {300, "Samplerate: 1000", 2.0}, {200, "Samplerate: 500", 3.0}};
    ASSERT_EQ(Sessions(folder.path).size(), 3u);
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const Segment read = ReadSegment(SegmentPath(files.sigrokStem, s + 1));
        EXPECT_NE(read.show.find(expected[s].rate), std::string::npos) << read.show;
        ASSERT_EQ(read.volts[0].size(), expected[s].samples);
        // The first run's three blocks follow each other in one segment.
        for (std::size_t i = 0; i < expected[s].samples; ++i) {
            const std::size_t inBlock = expected[s].samples == 1200 ? i % 400 : i;
            const double start = expected[s].samples == 1200 ? 0.4 * double(i / 400) : expected[s].first;
            ASSERT_EQ(read.volts[0][i], static_cast<float>(start + 0.001 * double(inBlock))) << i;
            ASSERT_EQ(read.volts[1][i], static_cast<float>(-start - 0.002 * double(inBlock))) << i;
        }
    }

    const std::string csv = ReadFile(files.csv);
    std::size_t rows = 0, gaps = 0;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        rows += !line.empty() && line[0] != '#';
        gaps += line.size() > 4 && line.compare(line.size() - 4, 4, ",gap") == 0;
    }
    EXPECT_EQ(rows, 1 + 1700 + 1u) << "titles, samples, the gap";
    EXPECT_EQ(gaps, 1u);
    const std::string second =
        "\n" + CsvNumber(2.3 + 2e-3) + "," + CsvNumber(3.0 + 0.001) + "," + CsvNumber(-3.0 - 0.002) + ",\n";
    EXPECT_NE(csv.find(second), std::string::npos) << "the second interval's second sample";
}

// A writer killed with SIGKILL mid-recording leaves every segment it closed
// readable in full; the one it had open is lost, never half-written.
TEST(StreamRecording, SegmentsClosedBeforeASigkillAreReadInFull) {
    TempFolder folder;
    RecordingFiles files;
    files.csv = (folder.path / "rec.csv").string();
    files.sigrokStem = (folder.path / "rec").string();
    files.segmentSamples = 500;
    const pid_t child = fork();
    if (child == 0) {
        StreamRecording recording({"Ch1", "Ch2"}, "2027-01-04T00:00:00.000Z");
        if (!recording.Open(files))
            _exit(2);
        for (int b = 0;; ++b) {
            recording.Push(Ramp(b * 0.25, 1e-3, 250, 0.0));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(SegmentPath(files.sigrokStem, 4)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<fs::path> sessions = Sessions(folder.path);
    ASSERT_GE(sessions.size(), 4u);
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        SCOPED_TRACE(sessions[s].string());
        EXPECT_EQ(sessions[s], fs::path(SegmentPath(files.sigrokStem, static_cast<unsigned>(s + 1))));
        const Segment read = ReadSegment(sessions[s]);
        ASSERT_EQ(read.volts[0].size(), 500u) << read.show;
        EXPECT_EQ(read.volts[0][250], 0.0f) << "the second block starts its ramp again";
        EXPECT_EQ(read.volts[1][499], static_cast<float>(-0.002 * 249));
    }
}

// A disk slower than the samples: the CSV is a pipe nobody reads yet, so the
// writer stays in its first block. Handing over more stops the recording at
// the queue's budget, never waits, and names the file and the reason; once
// the pipe is read, the file holds whole rows of the first block only.
TEST(StreamRecording, ASlowDiskStopsTheRecordingAtTheQueueBudget) {
    TempFolder folder;
    const fs::path pipe = folder.path / "slow.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Far more CSV than the pipe holds.
    const std::size_t perBlock = 20000;
    const SampleBlock block = Ramp(0.0, 1e-3, perBlock, 0.0);
    RecordingFiles files;
    files.csv = pipe.string();
    files.queueBudgetBytes = 5 * 2 * perBlock * sizeof(double) / 2;  // two and a half blocks
    StreamRecording recording({"Ch1", "Ch2"}, "2027-01-04T00:00:00.000Z");
    ASSERT_TRUE(recording.Open(files)) << recording.Error();

    // The header is in the pipe; once the first block's rows follow it, the
    // writer is in that block and stays there.
    std::string written(4096, '\0');
    written.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, written.data(), written.size()))));
    ASSERT_TRUE(recording.Push(block));
    pollfd firstRows{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&firstRows, 1, 30000), 1);
    unsigned waiting = 0;
    while (waiting < 6 && recording.Push(block))
        ++waiting;
    EXPECT_EQ(waiting, 2u) << "two and a half blocks' budget";
    EXPECT_TRUE(recording.Failed());
    EXPECT_FALSE(recording.Push(block));
    EXPECT_EQ(recording.FailedPath(), pipe.string());
    EXPECT_NE(recording.Error().find("The disk cannot keep up"), std::string::npos) << recording.Error();

    ::fcntl(reader, F_SETFL, 0);
    std::thread drain([&] {
        char chunk[1 << 16];
        for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) != 0;) {
            if (n > 0)
                written.append(chunk, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        }
    });
    recording.Close();
    drain.join();
    ::close(reader);

    std::istringstream lines(written);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line[0], '#');
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "seconds,Ch1 (V),Ch2 (V),event");
    std::size_t rows = 0;
    for (; std::getline(lines, line); ++rows) {
        ASSERT_LT(rows, perBlock) << "nothing of the blocks that waited";
        const double t = 1e-3 * static_cast<double>(rows);
        ASSERT_EQ(line, CsvNumber(t) + "," + CsvNumber(block.volts[0][rows]) + "," +
                            CsvNumber(block.volts[1][rows]) + ",")
            << "row " << rows;
    }
    EXPECT_GT(rows, 0u) << "the first block's rows up to where it stopped";
    EXPECT_EQ(written.back(), '\n');
}
