// Protocol decoding of sweeps through libsigrokdecode: what the installed
// decoders offer, one decode of a sweep, and the thread that decodes the
// latest sweep while the acquisition goes on.
#ifndef VANTOR_PROTOCOL_DECODING_H
#define VANTOR_PROTOCOL_DECODING_H

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "schmittTrigger.h"

struct DecoderChannelInfo {
    std::string id;
    std::string name;
    std::string desc;
    bool optional = false;
};

struct DecoderOptionInfo {
    enum class Kind { Integer, Real, Text };
    std::string id;
    std::string desc;
    Kind kind = Kind::Text;
    std::string defaultValue;         ///< as text, the way the option takes it back
    std::vector<std::string> values;  ///< the values allowed; empty for any
};

struct AnnotationRowInfo {
    std::string id;
    std::string desc;
    std::vector<int> classes;
};

/// One installed decoder, as libsigrokdecode describes it.
struct DecoderInfo {
    std::string id;
    std::string name;
    std::string longName;
    std::string desc;
    std::vector<std::string> inputs;   ///< "logic", or another decoder's output
    std::vector<std::string> outputs;  ///< what decoders stacked on it take
    std::vector<DecoderChannelInfo> channels;
    std::vector<DecoderOptionInfo> options;
    std::vector<std::string> classNames;  ///< annotation classes, by index
    std::vector<AnnotationRowInfo> rows;  ///< one per class when the decoder names none
};

/// Starts libsigrokdecode for the process (once; later calls answer the
/// first call's result) and loads every installed decoder. False, with what
/// went wrong in `error`, when it cannot start or has no decoders.
bool StartDecoderLibrary(std::string* error);
/// Every installed decoder, sorted by id; empty before a successful start.
const std::vector<DecoderInfo>& InstalledDecoders();
/// The installed decoder of that id, or null.
const DecoderInfo* FindDecoder(const std::string& id);
/// Decoders whose input is one of `info`'s outputs.
std::vector<const DecoderInfo*> DecodersStackableOn(const DecoderInfo& info);

/// The most decoders one setup holds, and the most in one stack (a decoder
/// on the inputs and those decoding its output, each on the one before):
/// the window redraws every decoder's settings and rows, and a setup of
/// hundreds holds it for seconds.
constexpr std::size_t kMostDecoders = 16;
constexpr int kDeepestDecoderStack = 6;
/// Custom thresholds lie within this many volts of 0: the input range is
/// ±5 V and the screen reaches 8 V from its centre at the coarsest scale.
constexpr double kFarthestThresholdVolts = 8.0;

/// Why `text` cannot be the option's value, as the decoder library takes it
/// ("\"fast\" is not a whole number"); empty when it can. The decoders window
/// and the setup file both hold to it, so that a setup saved loads again.
std::string DecoderOptionFault(const DecoderOptionInfo& option, const std::string& text);
/// Why a custom threshold cannot be `volts` ("lies outside -8 to 8 V"); empty when it can.
std::string ThresholdVoltsFault(double volts);
/// Why a math trace's custom threshold cannot be `value`, in the trace's own
/// unit and of any size; empty when it can.
std::string MathThresholdFault(double value);

/// What a decoder's channel reads: the inputs 0-3, then the math traces
/// M1-M4 as 4-7, each thresholded on its own; one bit each of a logic byte.
constexpr int kDecodeInputs = 4;
constexpr int kDecodeSignals = 8;
/// "Ch3" for 2, "M1" for 4.
std::string SignalName(int signal);

/// One decoder as the user set it up.
struct DecoderConfiguration {
    std::string id;
    /// Channel id to signal 0-7 (an input, or a math trace from 4 on); a
    /// channel left out is not connected.
    std::map<std::string, int> channels;
    /// Option id to value text; an option left out keeps its default.
    std::map<std::string, std::string> options;
    bool on = true;
    /// The decoder (index in the list) whose output this one decodes, or -1
    /// for one reading the inputs.
    int stackedOn = -1;
};

struct Annotation {
    uint64_t startSample = 0;
    uint64_t endSample = 0;  ///< exclusive
    int decoder = 0;         ///< index in the configurations decoded
    int annotationClass = 0;
    int row = 0;                     ///< index in the decoder's rows
    std::vector<std::string> texts;  ///< longest first, as the decoder gave them
};

/// One sweep to decode.
struct DecodeJob {
    std::vector<DecoderConfiguration> decoders;
    /// Each signal's samples, in its own unit; empty for an input not swept
    /// or a math trace that could not be computed.
    std::array<std::vector<double>, kDecodeSignals> volts;
    std::array<Thresholds, kDecodeSignals> thresholds{};
    /// Why a signal has no samples, where the decoder's error should say
    /// more than that it has none (a math trace's reason).
    std::array<std::string, kDecodeSignals> missing;
    double intervalS = 0.0;
    uint64_t serial = 0;  ///< handed back in the result
};

struct DecodeResult {
    uint64_t serial = 0;
    double intervalS = 0.0;   ///< the job's
    bool superseded = false;  ///< stopped before the end; the annotations are partial
    std::vector<Annotation> annotations;
    /// Per decoder: why it could not decode, in words (the decoder's own
    /// message, a channel not mapped...); empty when it decoded or was off.
    std::vector<std::string> errors;
    /// Per decoder: what the library logged of the error, the traceback of
    /// a Python exception among it; empty when there is nothing beyond `errors`.
    std::vector<std::string> details;
    /// Per decoder: its error came from the decoder itself as it decoded (a
    /// Python exception), rather than from how it was set up.
    std::vector<bool> raised;
    /// The logic levels decoded, one bit per signal (bit 0 for input 1).
    std::vector<uint8_t> logic;
};

/// Decodes the job on the calling thread; returns early, marked superseded,
/// once `cancel` is set.
DecodeResult DecodeSweep(const DecodeJob& job, const std::atomic<bool>* cancel = nullptr);

/// The logic levels of the signals the decoders use, one bit per signal.
std::vector<uint8_t> LogicOfInputs(const DecodeJob& job);
/// A decoder's Python exception as libsigrokdecode logs it, in words: its
/// message and kind, and whether it came as the decoder started.
std::string RaisedInWords(const std::string& logged);
/// The signals (bit mask) that the decoders that are on read.
unsigned InputsUsed(const std::vector<DecoderConfiguration>& decoders);

/// A thread that decodes the latest job given to it: a job given while
/// another waits replaces it. Decodes start at most every `kMinPeriod`:
/// sweeps come hundreds of times a second, and no one reads their decodes
/// that fast.
class DecodeWorker {
public:
    using Done = std::function<void(DecodeResult)>;
    static constexpr std::chrono::milliseconds kMinPeriod{50};
    /// `done` runs on the worker thread with each result not superseded.
    explicit DecodeWorker(Done done);
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    /// With `stopRunning` (the default), the job being decoded stops at its
    /// next chunk and is not reported: what it decodes is out of date. A new
    /// sweep of the same settings lets it finish, or sweeps that come faster
    /// than they decode would never show.
    void Submit(DecodeJob job, bool stopRunning = true);

private:
    Done done;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<DecodeJob> pending;
    bool stopping = false;
    std::atomic<bool> supersede{false};
    std::thread thread;

    void Run();
};

#endif  // VANTOR_PROTOCOL_DECODING_H
