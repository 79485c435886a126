/*
 * Records sample blocks to a CSV file and, where asked, to a WAV file and numbered sigrok session
 * segments. Open opens the files, writes the CSV heading and starts the writer thread; Push queues
 * blocks under the lock within a byte budget; Run takes them off and passes them to Write, which
 * fills the buffers and flushes them. The first failure on either thread sets failed, after which
 * Push refuses blocks and Run drops them. Close lets the writer empty the queue, joins it and then
 * closes the files.
 */
#include "streamRecording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "measurementLog.h"
#include "sigrokSession.h"

namespace {

/// The buffer goes to disk once it holds this much, and after every block.
constexpr std::size_t kFlushBytes = 1 << 16;
// The RIFF heading takes 12 bytes, the format chunk 8 + 18, the fact chunk 8 + 4 and the data
// chunk's heading 8. WavHeader must produce exactly this many, since its size fields and
// FinishWavHeader count on it.
constexpr std::size_t kWavHeaderBytes = 58;

void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

/// A WAVE header of IEEE float samples (format 3) as non-PCM formats have
/// it: an 18-byte format chunk and a fact chunk with the frames' count.
std::string WavHeader(unsigned channels, std::uint32_t rate, std::uint64_t dataBytes) {
    // The cap keeps the RIFF size, 50 more than the data, within 32 bits. Two channels at 1000 Hz
    // with 8000 bytes of data give a RIFF size of 8050, 8000 bytes a second, 8 bytes a frame and
    // 1000 frames.
    const std::uint32_t data =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - kWavHeaderBytes));
    std::string h = "RIFF";
    Put32(h, static_cast<std::uint32_t>(kWavHeaderBytes - 8 + data));
    h += "WAVEfmt ";
    Put32(h, 18);
    Put16(h, 3);
    Put16(h, static_cast<std::uint16_t>(channels));
    Put32(h, rate);
    Put32(h, rate * channels * 4);
    Put16(h, static_cast<std::uint16_t>(channels * 4));
    Put16(h, 32);
    Put16(h, 0);
    h += "fact";
    Put32(h, 4);
    Put32(h, data / (channels * 4));
    h += "data";
    Put32(h, data);
    return h;
}

/// What a block holds in memory while it waits.
std::size_t BlockBytes(const SampleBlock& block) {
    std::size_t total = sizeof block + block.event.size();
    for (const std::vector<double>& v : block.volts)
        total += sizeof v + v.size() * sizeof(double);
    return total;
}

std::string Reason(int code) {
    switch (code) {
        case ENOSPC:
            return "The disk is full.";
        case EFBIG:
            return "The file has grown as large as this system allows.";
        case ENOENT:
            return "The folder does not exist.";
        case EACCES:
        case EPERM:
            return "Permission denied.";
        default:
            return std::string(std::strerror(code)) + ".";
    }
}

}  // namespace

// Number 7 of the stem "run" gives "run-0007.sr". Past 9999 the number just grows longer, and the
// largest 32-bit one still fits the buffer.
std::string SegmentPath(const std::string& stem, unsigned number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%04u.sr", number);
    return stem + suffix;
}

StreamRecording::StreamRecording(std::vector<std::string> inputs, std::string startedIso)
    : inputs(std::move(inputs)), startedIso(std::move(startedIso)) {}

StreamRecording::~StreamRecording() {
    Close();
}

bool StreamRecording::OpenFile(File& file, const std::string& path) {
    file.path = path;
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file.fd < 0) {
        Fail(file, Reason(errno));
        return false;
    }
    return true;
}

bool StreamRecording::Open(const RecordingFiles& files) {
    sigrokStem = files.sigrokStem;
    segmentSamples = std::max<std::size_t>(files.segmentSamples, 1);
    queueBudgetBytes = files.queueBudgetBytes;
    segment.assign(inputs.size(), {});
    const std::string& wavPath = files.wav;
    if (!OpenFile(csv, files.csv))
        return false;
    csv.buffer = "# Vantor stream recording: started " + startedIso + "\nseconds";
    for (const std::string& input : inputs)
        csv.buffer += "," + input + " (V)";
    csv.buffer += ",event\n";
    if (!wavPath.empty()) {
        if (!OpenFile(wav, wavPath)) {
            CloseFile(csv);
            return false;
        }
    }
    if (!Flush(csv)) {
        CloseFile(wav);
        return false;
    }
    // Started last: from here on the writer uses the files and their buffers without the lock, so
    // the heading must be out already.
    writer = std::thread(&StreamRecording::Run, this);
    return true;
}

bool StreamRecording::Push(SampleBlock block) {
    if (failed || !writer.joinable())
        return false;
    const std::size_t size = BlockBytes(block);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Only waiting blocks count, as Run takes a block's bytes off before writing it. With a
        // budget of 100 bytes and 80 waiting, a block of 30 ends the recording and empties the
        // queue.
        if (queuedBytes + size > queueBudgetBytes) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "The disk cannot keep up: %.1f MiB of samples were waiting to be written.",
                          static_cast<double>(queuedBytes) / (1024.0 * 1024.0));
            // The lock is already held here, and Fail would lock the same mutex again.
            FailHeld(csv, why);
            queue.clear();
            queuedBytes = 0;
            return false;
        }
        queuedBytes += size;
        queue.push_back(std::move(block));
    }
    wake.notify_one();
    return true;
}

void StreamRecording::Close() {
    if (writer.joinable()) {
        {
            // Set under the lock, so that the writer cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        wake.notify_one();
        // The writer uses the descriptors until it returns, so they are closed only after the
        // join. A second Close finds no thread to join and no descriptor to close.
        writer.join();
    }
    CloseFile(csv);
    CloseFile(wav);
}

std::string StreamRecording::Error() const {
    std::lock_guard<std::mutex> hold(lock);
    return error;
}

std::string StreamRecording::FailedPath() const {
    std::lock_guard<std::mutex> hold(lock);
    return failedPath;
}

void StreamRecording::Run() {
    for (;;) {
        SampleBlock block;
        {
            std::unique_lock<std::mutex> hold(lock);
            // Closing alone does not end the loop: the queue is emptied first, and only then is
            // the last, partly filled segment written.
            wake.wait(hold, [this] { return closing || !queue.empty(); });
            if (queue.empty()) {
                // CloseSegment may call Fail, which takes the lock itself.
                hold.unlock();
                if (!failed)
                    CloseSegment();
                return;
            }
            block = std::move(queue.front());
            queue.pop_front();
            // Moving a block keeps the sizes of its vectors and event, so this takes off just what
            // Push added.
            queuedBytes -= BlockBytes(block);
        }
        if (!failed)
            Write(block);
    }
}

void StreamRecording::Write(const SampleBlock& block) {
    WriteCsv(block);
    if (!failed && wav.fd >= 0)
        WriteWav(block);
    if (!failed && !sigrokStem.empty())
        AddToSegment(block);
}

void StreamRecording::AddToSegment(const SampleBlock& block) {
    // A session has one interval, so a change of it ends the segment, as an event does. For the
    // first block CloseSegment finds no samples and does nothing.
    if (!block.event.empty() || block.intervalS != segmentIntervalS)
        CloseSegment();
    if (!block.event.empty())
        return;
    segmentIntervalS = block.intervalS;
    std::size_t count = 0;
    for (const std::vector<double>& v : block.volts)
        count = std::max(count, v.size());
    // Every input grows by count, so all stay equally long and segment[0] can stand for their
    // length. With a count of 100, an input without samples gains 100 NaNs.
    for (std::size_t c = 0; c < segment.size(); ++c) {
        const std::vector<double>& v = c < block.volts.size() ? block.volts[c] : std::vector<double>();
        segment[c].insert(segment[c].end(), v.begin(), v.end());
        // An input the sweep did not take is no number in the session.
        segment[c].resize(segment[c].size() + count - v.size(), std::numeric_limits<double>::quiet_NaN());
    }
    // Blocks are not split: with a limit of 1000 and blocks of 600, the segment closes at 1200
    // samples.
    if (!segment.empty() && segment[0].size() >= segmentSamples)
        CloseSegment();
}

void StreamRecording::CloseSegment() {
    if (segment.empty() || segment[0].empty())
        return;
    SessionContent content;
    content.intervalS = segmentIntervalS;
    for (std::size_t c = 0; c < segment.size(); ++c)
        content.analog.push_back({inputs[c], std::move(segment[c])});
    // The vectors were moved from, so fresh ones take their place before any step below can return
    // early.
    segment.assign(inputs.size(), {});
    File file;
    file.path = SegmentPath(sigrokStem, segmentsWritten + 1);
    std::string why;
    file.buffer = SigrokSessionBytes(content, &why);
    if (file.buffer.empty()) {
        Fail(file, why);
        return;
    }
    const std::string finalPath = file.path;
    // The bytes go to a .part file and are synced before the rename, so the final name appears
    // only once the segment is complete.
    if (!OpenFile(file, finalPath + ".part"))
        return;
    file.path = finalPath;
    const bool written = Flush(file);
    if (written && ::fdatasync(file.fd) != 0)
        Fail(file, Reason(errno));
    CloseFile(file);
    if (failed)
        return;
    if (std::rename((finalPath + ".part").c_str(), finalPath.c_str()) != 0) {
        Fail(file, Reason(errno));
        return;
    }
    // Counted only after the rename, so the finished segments are numbered without gaps.
    ++segmentsWritten;
}

void StreamRecording::WriteCsv(const SampleBlock& block) {
    if (!block.event.empty()) {
        // One comma for each empty voltage column and one before the event: two inputs give three
        // commas, matching the heading's four columns.
        csv.buffer += CsvNumber(block.startS) + std::string(inputs.size(), ',') + "," + block.event + "\n";
        Flush(csv);
        return;
    }
    std::size_t count = 0;
    for (const std::vector<double>& v : block.volts)
        count = std::max(count, v.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Worked out from the block's start, so rounding does not add up from row to row: a start
        // of 2 s and an interval of 0.5 s put row 3 at 3.5 s.
        csv.buffer += CsvNumber(block.startS + static_cast<double>(i) * block.intervalS);
        for (const std::vector<double>& v : block.volts) {
            csv.buffer += ',';
            if (i < v.size())
                csv.buffer += CsvNumber(v[i]);
        }
        csv.buffer += ",\n";
        // A recording stopped meanwhile ends here, at a row's end, rather
        // than keep its closer waiting for the rest of the block.
        if (csv.buffer.size() >= kFlushBytes && (!Flush(csv) || failed))
            return;
    }
    if (Flush(csv))
        samples += count;
}

void StreamRecording::WriteWav(const SampleBlock& block) {
    if (!block.event.empty())
        return;
    // Zero means that no header exists yet. The first block's interval fixes the rate, 0.001 s
    // giving 1000 Hz, and the header goes out ahead of that block's samples with a length of 0.
    if (wavIntervalS == 0.0) {
        wavIntervalS = block.intervalS;
        wav.buffer = WavHeader(static_cast<unsigned>(inputs.size()),
                               static_cast<std::uint32_t>(std::lround(1 / wavIntervalS)), 0);
    }
    // A WAV file has a single rate, so blocks at another interval are left out and wavIncomplete
    // records that.
    if (block.intervalS != wavIntervalS) {
        wavIncomplete = true;
        return;
    }
    std::size_t count = 0;
    for (const std::vector<double>& v : block.volts)
        count = std::max(count, v.size());
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::vector<double>& v : block.volts) {
            // An input the sweep did not take is silence.
            const float sample = i < v.size() ? static_cast<float>(v[i]) : 0.0f;
            char raw[4];
            std::memcpy(raw, &sample, 4);
            wav.buffer.append(raw, 4);
        }
    }
    // The header is brought up to date only after the samples are written, so a failed Flush
    // leaves it with the length of the blocks before.
    wavDataBytes += count * inputs.size() * 4;
    if (Flush(wav))
        FinishWavHeader();
}

bool StreamRecording::FinishWavHeader() {
    const std::string header =
        WavHeader(static_cast<unsigned>(inputs.size()),
                  static_cast<std::uint32_t>(std::lround(1 / wavIntervalS)), wavDataBytes);
    // pwrite does not move the file offset, so the next block still goes to the end of the file.
    if (::pwrite(wav.fd, header.data(), header.size(), 0) != static_cast<ssize_t>(kWavHeaderBytes)) {
        Fail(wav, Reason(errno));
        return false;
    }
    return true;
}

bool StreamRecording::Flush(File& file) {
    // The buffer ends where a row does: a write cut short is taken back to
    // the rows before it.
    std::size_t done = 0;
    while (done < file.buffer.size()) {
        const ssize_t n = ::write(file.fd, file.buffer.data() + done, file.buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            Fail(file, Reason(n < 0 ? errno : ENOSPC));
            // With 1000 bytes written earlier and 120 of a 300-byte buffer out now, the file goes
            // back from 1120 to 1000.
            if (done > 0 && ::ftruncate(file.fd, static_cast<off_t>(file.written)) != 0)
                Fail(file, "The last rows could not be taken back.");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    file.written += done;
    // A total over all the files; headers rewritten through pwrite do not add to it.
    bytes += done;
    file.buffer.clear();
    return true;
}

void StreamRecording::Fail(const File& file, const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    FailHeld(file, why);
}

// The caller must hold the lock. Only the first failure is kept, so error and failedPath belong to
// the same event.
void StreamRecording::FailHeld(const File& file, const std::string& why) {
    if (failed)
        return;
    error = why;
    failedPath = file.path;
    failed = true;
}

void StreamRecording::CloseFile(File& file) {
    // Covers a file whose open failed, and makes a second call harmless.
    if (file.fd < 0)
        return;
    ::fdatasync(file.fd);
    ::close(file.fd);
    file.fd = -1;
}
