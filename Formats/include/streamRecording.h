// The stream recorder's files: every sample of the inputs recorded, sweep
// after sweep, as CSV and optionally as 32-bit float WAV. The caller hands
// over whole sweeps; a thread of the recording's own formats and writes
// them, so that no disk write holds the thread that hands them over.
#ifndef VANTOR_STREAM_RECORDING_H
#define VANTOR_STREAM_RECORDING_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// One sweep of the inputs recorded, or a mark with no samples.
struct SampleBlock {
    /// Of the sweep's first sample, since the recording's start.
    double startS = 0.0;
    double intervalS = 0.0;
    /// One list per recorded input, in the recording's order; an empty one
    /// for an input the sweep did not take (its cells stay empty).
    std::vector<std::vector<double>> volts;
    /// "gap", "instrument lost": a row that says so, at `startS`.
    std::string event;
};

/// Where a recording goes: the CSV always, the others when named.
struct RecordingFiles {
    std::string csv;
    std::string wav;
    /// Sigrok sessions, one a segment: "<stem>-0001.sr", "<stem>-0002.sr"…,
    /// each written whole once it closes, so that a crash loses at most the
    /// segment open.
    std::string sigrokStem;
    /// A segment closes at a gap, a loss, a new interval, or this many
    /// samples of each input.
    std::size_t segmentSamples = std::size_t(1) << 18;
    /// What the blocks waiting for the writer may hold: a disk slower than
    /// the samples stops the recording here rather than fill the memory.
    std::size_t queueBudgetBytes = std::size_t(64) << 20;
};

/// The name of segment `number` (from 1) of sessions named after `stem`.
std::string SegmentPath(const std::string& stem, unsigned number);

class StreamRecording {
public:
    /// The inputs' names, "Ch1"…, one a column and a WAV channel.
    StreamRecording(std::vector<std::string> inputs, std::string startedIso);
    ~StreamRecording();
    StreamRecording(const StreamRecording&) = delete;
    StreamRecording& operator=(const StreamRecording&) = delete;

    /// Creates the files, starts the writing thread; false, with Error(),
    /// when a file cannot be made.
    bool Open(const RecordingFiles& files);
    /// Queues a block for the thread, never waiting for it; false once the
    /// recording has failed, or fails it when the block would take the
    /// queue beyond its budget (the blocks waiting are then dropped and the
    /// files end with the last block written).
    bool Push(SampleBlock block);
    /// Writes what is queued, then closes the files.
    void Close();

    /// Set by the thread when a write failed; the recording then stops.
    bool Failed() const { return failed; }
    /// Why, naming nothing but the reason.
    std::string Error() const;
    /// The file that failed.
    std::string FailedPath() const;
    std::uint64_t Samples() const { return samples; }  ///< per input, written
    std::uint64_t Bytes() const { return bytes; }      ///< of every file, written
    /// Sigrok segments written whole so far.
    unsigned Segments() const { return segmentsWritten; }
    /// A WAV has one rate: blocks at another interval are left out of it
    /// (the CSV has them); true once that has happened.
    bool WavIncomplete() const { return wavIncomplete; }

private:
    struct File {
        int fd = -1;
        std::string path;
        std::string buffer;
        std::uint64_t written = 0;  ///< bytes on disk
    };
    void Run();
    void Write(const SampleBlock& block);
    void WriteCsv(const SampleBlock& block);
    void WriteWav(const SampleBlock& block);
    void AddToSegment(const SampleBlock& block);
    /// Writes the open segment as a session of its own, beside its final
    /// name first, then renamed to it.
    void CloseSegment();
    bool Flush(File& file);
    /// Puts the WAV's sizes in its header, so that the file plays up to
    /// the last block written.
    bool FinishWavHeader();
    void Fail(const File& file, const std::string& why);
    /// Fail() with `lock` held.
    void FailHeld(const File& file, const std::string& why);
    bool OpenFile(File& file, const std::string& path);
    void CloseFile(File& file);

    std::vector<std::string> inputs;
    std::string startedIso;
    File csv;
    File wav;
    double wavIntervalS = 0.0;
    std::string sigrokStem;
    std::size_t segmentSamples = 0;
    /// The open segment's samples, one list per input, and its interval.
    std::vector<std::vector<double>> segment;
    double segmentIntervalS = 0.0;
    std::atomic<unsigned> segmentsWritten{0};
    std::uint64_t wavDataBytes = 0;

    std::thread writer;
    mutable std::mutex lock;  ///< guards `queue`, `queuedBytes`, `closing`, `error`, `failedPath`
    std::condition_variable wake;
    std::deque<SampleBlock> queue;
    std::size_t queuedBytes = 0;
    std::size_t queueBudgetBytes = 0;
    bool closing = false;
    std::string error;
    std::string failedPath;
    std::atomic<bool> failed{false};
    std::atomic<bool> wavIncomplete{false};
    std::atomic<std::uint64_t> samples{0};
    std::atomic<std::uint64_t> bytes{0};
};

#endif  // VANTOR_STREAM_RECORDING_H
