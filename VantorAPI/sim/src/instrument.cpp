/*
 * Simulates the instrument behind the host's calls: its cable, power, firmware, one open handle
 * and one running sweep, all guarded by one mutex. There is no capture thread: samples are
 * computed when a call looks, up to the moment the virtual clock has reached. requestData freezes
 * a plan into a Sweep, capture fills the hand-off, and read takes from it, without the mutex where
 * it can. Calls that sleep give up the mutex, so they look up handle and request again afterwards.
 * Ended requests and lost handles are remembered, so that they keep answering with the right
 * error.
 */
#include "instrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "powerModel.h"
#include "tokens.h"

namespace vantor_sim::detail {
namespace {

// Handles lost with the instrument and requests retired by a newer one are remembered so
// that they keep answering COMM_ERROR / INTERRUPT_STOPPED; a host that never closes or
// releases them must not grow this without bound, so the oldest are forgotten.
constexpr std::size_t kMaxLostHandles = 16;
constexpr std::size_t kMaxRetiredRequests = 32;

// Unpaced sweeps are captured in blocks as reads reach them rather than all at request time,
// which keeps request_data cheap for the thread that calls it.
constexpr int kUnpacedBlock = 4096;

// Serves as "no replug due" and, for unpaced sweeps, as a clock that has passed every sample.
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kPowerJitterNoise = 3;

// The small addition absorbs rounding: a version stored as 1.9999999999 still counts as 2.
int firmwareMajor(double version) {
    return static_cast<int>(std::floor(version + 1e-9));
}

/// Reads are counted by the hand-off's cursors and added up here as a sweep ends or is looked at.
void countReads(Instrument::Counters& counters, const SampleHandOff::Reads& reads) {
    counters.samplesRead += reads.samples;
    counters.sweepsCompleted += reads.complete ? 1 : 0;
}

// The oldest entry is at the front, so with a bound of 16 the 17th push drops the first.
template <class Item>
void pushBounded(std::deque<Item>& items, Item item, std::size_t bound) {
    items.push_back(item);
    if (items.size() > bound) {
        items.pop_front();
    }
}

// An input sees one thing: a pattern or a circuit wired to it replaces whatever it saw before.
void wire(SignalPath& path, const PatternWiring& wiring) {
    // An entry without a line unwires the input's pattern but leaves a circuit there alone.
    for (const auto& [input, line] : wiring.inputs) {
        path.patterns[input] = line ? std::make_shared<const PatternLine>(*line) : nullptr;
        if (line) {
            path.circuits[input].reset();
        }
    }
}

// Here too an empty wiring only removes the circuit; a pattern is displaced only by a real one.
void wire(SignalPath& path, const CircuitCommand& command) {
    path.circuits[command.input] = command.wiring;
    if (command.wiring) {
        path.patterns[command.input] = nullptr;
    }
}

// Commands that do not parse are skipped. Later ones override earlier ones, and circuits are
// applied after patterns, so a circuit wins when both name the same input.
Configuration powerOnConfiguration(const SimOptions& options) {
    Configuration config;
    config.path.noiseRms = options.noiseRms;
    for (const std::string& command : options.patterns) {
        std::string why;
        if (const std::optional<PatternWiring> wiring = parsePattern(command, why)) {
            wire(config.path, *wiring);
        }
    }
    for (const std::string& command : options.circuits) {
        std::string why;
        if (const std::optional<CircuitCommand> circuit = parseCircuitCommand(command, why)) {
            wire(config.path, *circuit);
        }
    }
    return config;
}

}  // namespace

Instrument& Instrument::instance() {
    // Never destroyed: threads of the host may still call in while the process exits.
    static Instrument* const instrument = [] {
        auto* created = new Instrument;
        created->restart(SimOptions{});
        return created;
    }();
    return *instrument;
}

void Instrument::restart(const SimOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The serials go back to 1 below, so the generation is what sets new tokens apart from those
    // handed out before. writeLoader also compares it to notice a restart during its wait.
    generation_.fetch_add(1, std::memory_order_relaxed);
    options_ = options;
    clock_ = VirtualClock(options.speed);
    nextHandleSerial_ = 1;
    nextRequestSerial_ = 1;
    link_ = options.absent ? Link::Absent : Link::Attached;
    rebootDoneAt_ = 0.0;
    replugAt_ = kForever;
    power_ = options.asleep ? POWER_OFF : POWER_ON;
    firmware_ = options.firmware;
    loaderFailuresLeft_ = options.loaderAfter;
    loaderFound_ = false;
    openHandle_ = 0;
    lostHandles_.clear();
    config_ = powerOnConfiguration(options);
    if (sweep_) {
        // The read counts returned here are dropped on purpose, since the counters are zeroed
        // below.
        handOff_.end();
        sweep_.reset();
    }
    retired_.clear();
    counters_ = Counters{};
    powerReadings_ = 0;
    signalChange();
}

// ---- connection -------------------------------------------------------------------------

ErrorType Instrument::open(int device, ScopeHandle* handle) {
    if (handle == nullptr) {
        return UNKNOWN_ERROR;
    }
    if (device != 1) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    settleLink();
    if (link_ != Link::Attached) {
        return COMM_ERROR;
    }
    if (openHandle_ != 0) {
        return UNKNOWN_ERROR;  // already open
    }
    // Only the part before the point matters: firmware 1.00 and 1.35 count as the same major
    // version.
    if (firmwareMajor(firmware_) != firmwareMajor(kApiVersion)) {
        return FW_API_INCOMPATIBLE;
    }
    // The inputs' wiring is the bench's, not a setting: opening keeps it.
    const auto wiring = config_.path.patterns;
    // Copied because powerOnConfiguration rewires the inputs from the start options, which would
    // undo wiring changed since then.
    const auto circuits = config_.path.circuits;
    config_ = powerOnConfiguration(options_);
    config_.path.patterns = wiring;
    for (int input = 0; input < kInputCount; ++input) {
        // The outputs start afresh, so nothing of what the circuits saw before lingers.
        config_.path.circuits[input].reset();
        if (circuits[input]) {
            config_.path.circuits[input].emplace(circuits[input]->circuit(), circuits[input]->output());
        }
    }
    openHandle_ = makeToken(nextHandleSerial_++, generation());
    *handle = handleFromToken(openHandle_);
    return SUCCESS;
}

// The caller's handle is cleared before it is checked, so it is null afterwards even when the
// close fails.
ErrorType Instrument::close(ScopeHandle* handle, CloseMode mode) {
    if (handle == nullptr) {
        return UNKNOWN_ERROR;
    }
    const std::uintptr_t token = tokenOf(*handle);
    *handle = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (token != 0 && token == openHandle_) {
        endSession();
        return SUCCESS;
    }
    const auto lost = std::find(lostHandles_.begin(), lostHandles_.end(), token);
    if (token != 0 && lost != lostHandles_.end()) {
        lostHandles_.erase(lost);
        // A lost handle can be closed once: Clean mode gives SUCCESS, other modes report the loss.
        // It is forgotten then, so its token would next give VANTOR_NOT_OPEN.
        return mode == CloseMode::Clean ? SUCCESS : COMM_ERROR;
    }
    return VANTOR_NOT_OPEN;
}

ErrorType Instrument::firmwareVersion(double* version) {
    if (version == nullptr) {
        return UNKNOWN_ERROR;
    }
    // No handle is needed, so the version can be read even when open() refuses the firmware.
    std::lock_guard<std::mutex> lock(mutex_);
    settleLink();
    if (link_ != Link::Attached) {
        *version = 0.0;
        return COMM_ERROR;
    }
    *version = firmware_;
    return SUCCESS;
}

ErrorType Instrument::findLoader() {
    std::lock_guard<std::mutex> lock(mutex_);
    settleLink();
    if (link_ != Link::Attached) {
        return COMM_ERROR;
    }
    // With loaderAfter at 2, the first two calls fail and the third finds the loader.
    if (loaderFailuresLeft_ > 0) {
        --loaderFailuresLeft_;
        return COMM_ERROR;
    }
    loaderFound_ = true;
    return SUCCESS;
}

ErrorType Instrument::writeLoader() {
    std::unique_lock<std::mutex> lock(mutex_);
    settleLink();
    if (link_ != Link::Attached || !loaderFound_) {
        return COMM_ERROR;
    }
    // A found loader is good for one write; the next write needs another findLoader().
    loaderFound_ = false;
    link_ = Link::Flashing;
    // The open handle is lost as if the cable had been pulled, and answers COMM_ERROR from here
    // on.
    loseSession();
    const std::uint32_t writingGeneration = generation();
    const double done = clock_.now() + kFirmwareWriteS;
    // The wait may end early, so the clock decides. It also releases the mutex, so the link and
    // generation are checked before the clock is read again: after a restart, done would belong to
    // the old clock.
    while (clock_.now() < done) {
        waitUntil(lock, clock_.realTimeAt(done));
        if (generation() != writingGeneration || link_ != Link::Flashing) {
            return COMM_ERROR;  // unplugged or restarted mid-write: the old firmware stays
        }
    }
    firmware_ = kApiVersion;
    // settleLink() attaches the instrument once the reboot time has passed; plug() can do so
    // earlier.
    link_ = Link::Rebooting;
    rebootDoneAt_ = clock_.now() + options_.replugAfterS;
    loaderFailuresLeft_ = options_.loaderAfter;
    signalChange();
    return SUCCESS;
}

// ---- sweeps -----------------------------------------------------------------------------

ErrorType Instrument::requestData(ScopeHandle handle, Request* request, int samples, int mode) {
    if (request == nullptr) {
        return UNKNOWN_ERROR;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    if (mode != 1) {
        return VALUE_ERROR_OUT_OF_RANGE;
    }
    if (samples < 1) {
        return VALUE_ERROR_TOO_SMALL;
    }
    if (samples > kMaxSamples) {
        return VALUE_ERROR_TOO_LARGE;
    }
    if (power_ != POWER_ON) {
        return VANTOR_POWER_OFF;
    }
    if (inputsOn(config_) == 0) {
        return VANTOR_CHANNEL_OFF;
    }
    retireSweep();  // one acquisition engine: a new request ends the one before
    const std::uint64_t serial = nextRequestSerial_++;
    // Interval, enabled inputs and trigger are copied, so later settings do not alter this sweep.
    // The signal path is not: capture reads it from config_, so rewiring affects the samples still
    // to come.
    SweepPlan plan{};
    plan.token = makeToken(serial, generation());
    plan.serial = serial;
    plan.samples = samples;
    plan.interval = config_.intervalUs * 1e-6;
    for (int input = 0; input < kInputCount; ++input) {
        plan.inputs[input] = config_.path.inputs[input].on;
    }
    plan.trigger = config_.trigger;
    plan.requestTime = clock_.now();
    plan.seed = options_.seed;
    sweep_ = std::make_unique<Sweep>(plan);
    // The hand-off gets both tokens, which lets read() and hasData() try it without taking the
    // mutex.
    handOff_.begin(openHandle_, plan.token, plan.samples, plan.inputs);
    *request = requestFromToken(plan.token);
    ++counters_.requests;
    signalChange();
    return SUCCESS;
}

ErrorType Instrument::hasData(ScopeHandle handle, Request request, bool* hasData) {
    if (hasData == nullptr) {
        return UNKNOWN_ERROR;
    }
    // Only a yes is final here. Otherwise the slower path under the mutex decides, and finds the
    // proper error for a bad handle or request.
    if (handOff_.surelyHasUnread(tokenOf(handle), tokenOf(request))) {
        *hasData = true;
        return SUCCESS;
    }
    *hasData = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    const FoundRequest found = find(tokenOf(request));
    if (found.status != SUCCESS) {
        return found.status;
    }
    *hasData = handOff_.hasUnread();
    return SUCCESS;
}

ErrorType Instrument::read(ScopeHandle handle, Request request, int channel, double* volts) {
    if (volts == nullptr) {
        return UNKNOWN_ERROR;
    }
    // A channel out of range skips the quick path; readLocked() reports it, after the handle and
    // request have been checked.
    if (channel >= 1 && channel <= kInputCount) {
        if (const std::optional<ErrorType> status =
                handOff_.tryRead(tokenOf(handle), tokenOf(request), channel - 1, *volts)) {
            return *status;
        }
    }
    return readLocked(handle, request, channel, volts);
}

ErrorType Instrument::readLocked(ScopeHandle handle, Request request, int channel, double* volts) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Each turn starts from the handle again, because waitForSample() releases the mutex and the
    // sweep may be stopped, replaced or released meanwhile. No reference to it may be kept across
    // turns.
    for (;;) {
        if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
            return status;
        }
        const FoundRequest found = find(tokenOf(request));
        // The order sets which error wins: an unknown request before a bad channel, and a bad
        // channel before the reason an ended sweep stopped.
        if (found.status == INVALID_REQUEST) {
            return INVALID_REQUEST;
        }
        if (channel < 1 || channel > kInputCount) {
            return VALUE_ERROR_OUT_OF_RANGE;
        }
        if (found.status != SUCCESS) {
            return found.status;
        }
        Sweep& sweep = *found.sweep;
        const int input = channel - 1;
        if (!sweep.includes(input)) {
            return VANTOR_CHANNEL_OFF;
        }
        const SampleHandOff::Take taken = handOff_.take(input, *volts);
        if (taken != SampleHandOff::Take::NotCaptured) {
            return taken == SampleHandOff::Take::Taken ? SUCCESS : NO_DATA_AVAILABLE;
        }
        // The cursor is the index of the sample this input reads next. If capturing reaches it,
        // the next turn takes it without sleeping.
        const int index = handOff_.cursor(input);
        captureDue(sweep, index);
        if (index >= sweep.captured()) {
            waitForSample(lock, sweep, index);
        }
    }
}

ErrorType Instrument::waitForFinish(ScopeHandle handle, Request request) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
            return status;
        }
        const FoundRequest found = find(tokenOf(request));
        if (found.status != SUCCESS) {
            return found.status;
        }
        Sweep& sweep = *found.sweep;
        // Passing the full length makes an unpaced sweep capture everything at once; a paced one
        // still gets only what the clock allows.
        captureDue(sweep, sweep.samples());
        if (sweep.captureComplete()) {
            return SUCCESS;
        }
        waitForSample(lock, sweep, sweep.samples() - 1);
    }
}

ErrorType Instrument::stop(ScopeHandle handle, Request request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    const FoundRequest found = find(tokenOf(request));
    if (found.status == INVALID_REQUEST) {
        return INVALID_REQUEST;
    }
    // A retired request has no sweep, so stopping it changes nothing and still succeeds.
    if (found.sweep != nullptr) {
        interruptSweep(INTERRUPT_STOPPED);
    }
    return SUCCESS;
}

ErrorType Instrument::release(ScopeHandle handle, Request* request) {
    if (request == nullptr) {
        return UNKNOWN_ERROR;
    }
    // As in close(), the caller's pointer is cleared even if the checks below fail.
    const std::uintptr_t token = tokenOf(*request);
    *request = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    if (token != 0 && sweep_ && sweep_->token() == token) {
        // Dropped, not retired: the token is unknown afterwards and gives INVALID_REQUEST.
        dropSweep();
        signalChange();
        return SUCCESS;
    }
    const auto retired = std::find_if(retired_.begin(), retired_.end(),
                                      [token](const RetiredRequest& r) { return r.token == token; });
    if (token != 0 && retired != retired_.end()) {
        retired_.erase(retired);
        return SUCCESS;
    }
    return INVALID_REQUEST;
}

// ---- power ------------------------------------------------------------------------------

ErrorType Instrument::powerState(ScopeHandle handle, PowerState* state) {
    if (state == nullptr) {
        return UNKNOWN_ERROR;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        *state = NOT_CONNECTED;
        return status;
    }
    *state = power_;
    return SUCCESS;
}

ErrorType Instrument::powerUsage(ScopeHandle handle, double* watts) {
    if (watts == nullptr) {
        return UNKNOWN_ERROR;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    // The stream is the same on each call; the reading number picks the deviate. The same seed
    // therefore gives the same jitter sequence after a restart, which resets that number.
    const GaussianStream jitter({options_.seed, kPowerJitterNoise});
    *watts = powerDraw(config_, power_, jitter.at(powerReadings_++));
    return SUCCESS;
}

// ---- control ----------------------------------------------------------------------------

void Instrument::plug() {
    std::lock_guard<std::mutex> lock(mutex_);
    // While firmware is being written, plugging does not touch the link. During a reboot it ends
    // the wait early.
    if (link_ == Link::Absent || link_ == Link::Rebooting) {
        attach();
    }
    signalChange();
}

// This also cancels a pending replug, and makes a firmware write in progress fail with the old
// version kept.
void Instrument::unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    detach();
}

void Instrument::replug(double afterS) {
    std::lock_guard<std::mutex> lock(mutex_);
    detach();
    // Set after detach(), which resets it to never. The settleLink() below lets a delay of 0
    // attach within this call.
    replugAt_ = clock_.now() + afterS;
    settleLink();
}

bool Instrument::setPower(PowerState state) {
    std::lock_guard<std::mutex> lock(mutex_);
    settleLink();
    if (link_ != Link::Attached) {
        return false;
    }
    power_ = state;
    if (state != POWER_ON) {
        // Switching power back on does not revive the sweep; its request keeps answering
        // VANTOR_POWER_OFF.
        interruptSweep(VANTOR_POWER_OFF);
    }
    return true;
}

// An open session carries on; the new version is compared at the next open().
void Instrument::setFirmware(double version) {
    std::lock_guard<std::mutex> lock(mutex_);
    firmware_ = version;
}

void Instrument::setPatterns(const PatternWiring& wiring) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Samples already due are computed with the old wiring first, so the change falls at the
    // present moment of the sweep. An unpaced sweep is captured to its end here.
    captureAllDue();
    wire(config_.path, wiring);
    signalChange();
}

void Instrument::setCircuit(const CircuitCommand& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    captureAllDue();
    wire(config_.path, command);
    signalChange();
}

Instrument::Snapshot Instrument::snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    settleLink();
    captureAllDue();  // report the sweep as far as the clock has got, not as far as reads have
    std::optional<SweepProgress> progress;
    // The running sweep's reads are added to a copy only. dropSweep() adds them to the real
    // counters later, and they would count twice otherwise.
    Counters counters = counters_;
    if (sweep_) {
        progress = SweepProgress{sweep_->samples(), sweep_->captured(), sweep_->start()};
        countReads(counters, handOff_.reads());
    }
    return Snapshot{
        link_,        openHandle_ != 0, power_,   firmware_,
        loaderFound_, config_,          counters, static_cast<int>(retired_.size()) + (sweep_ ? 1 : 0),
        progress,     blockedCalls_,    options_};
}

// ---- internals (mutex held) -------------------------------------------------------------

ErrorType Instrument::checkOtherHandle(std::uintptr_t token) const {
    if (token != 0 && std::find(lostHandles_.begin(), lostHandles_.end(), token) != lostHandles_.end()) {
        return COMM_ERROR;
    }
    return VANTOR_NOT_OPEN;
}

Instrument::FoundRequest Instrument::findRetired(std::uintptr_t token) const {
    for (const RetiredRequest& retired : retired_) {
        if (token != 0 && retired.token == token) {
            return {nullptr, retired.status};
        }
    }
    return {nullptr, INVALID_REQUEST};
}

// No timer attaches the instrument. A reboot or replug that has come due takes effect when a call
// gets here, so callers run this before they rely on link_.
void Instrument::settleLink() {
    const double now = clock_.now();
    const bool rebooted = link_ == Link::Rebooting && now >= rebootDoneAt_;
    const bool replugged = link_ == Link::Absent && now >= replugAt_;
    if (rebooted || replugged) {
        attach();
    }
}

void Instrument::attach() {
    link_ = Link::Attached;
    // Power comes back on whatever it was before, also after a short or when the options started
    // it asleep.
    power_ = POWER_ON;
    replugAt_ = kForever;
}

void Instrument::detach() {
    link_ = Link::Absent;
    replugAt_ = kForever;
    loaderFound_ = false;
    loseSession();
}

void Instrument::endSession() {
    openHandle_ = 0;
    dropSweep();
    // The retired requests go with the session, so a later handle cannot ask about them.
    retired_.clear();
    signalChange();
}

void Instrument::loseSession() {
    // The handle has to be remembered before endSession() sets it to 0.
    if (openHandle_ != 0) {
        pushBounded(lostHandles_, openHandle_, kMaxLostHandles);
    }
    endSession();
}

void Instrument::retireSweep() {
    if (!sweep_) {
        return;
    }
    // A sweep already cut off keeps its own reason, such as VANTOR_POWER_OFF; one that was not
    // counts as stopped.
    const ErrorType status = sweep_->interruption == SUCCESS ? INTERRUPT_STOPPED : sweep_->interruption;
    pushBounded(retired_, RetiredRequest{sweep_->token(), status}, kMaxRetiredRequests);
    dropSweep();
}

void Instrument::dropSweep() {
    if (sweep_) {
        // end() yields the reads of the finished sweep, so they enter the counters once, as it
        // goes.
        countReads(counters_, handOff_.end());
        sweep_.reset();
    }
}

void Instrument::interruptSweep(ErrorType why) {
    // The first reason stays. The sweep is kept rather than dropped, so that its request can go on
    // reporting why it ended.
    if (sweep_ && sweep_->interruption == SUCCESS) {
        sweep_->interruption = why;
        handOff_.interrupt();
        signalChange();
    }
}

void Instrument::captureDue(Sweep& sweep, int index) {
    if (options_.unpaced) {
        // With 10000 samples, a read at index 0 captures up to 4096, and the read that reaches
        // 4096 captures up to 8192.
        sweep.captureUntil(config_.path, kForever, std::min(sweep.samples(), index + kUnpacedBlock),
                           handOff_);
    } else {
        sweep.captureUntil(config_.path, clock_.now(), sweep.samples(), handOff_);
    }
}

void Instrument::captureAllDue() {
    if (sweep_ && sweep_->interruption == SUCCESS) {
        captureDue(*sweep_, sweep_->samples());
    }
}

void Instrument::waitForSample(std::unique_lock<std::mutex>& lock, const Sweep& sweep, int index) {
    // Samples reach the host in USB bulk packets of two-byte values, one per input in the sweep.
    // A packet leaves when it is full, or when its first sample has waited out the latency
    // timer; the host polls once a microframe. The reader has taken all that came, so the
    // next packet starts at its sample: it sleeps until that packet comes, rather than waking
    // for every few samples.
    constexpr int kPacketBytes = 512;
    constexpr int kBytesPerValue = 2;
    constexpr double kLatencyTimerS = 1.0e-3;
    constexpr auto kMicroframe = std::chrono::microseconds(125);
    // One input gives 512 / 2 = 256 samples per packet, two give 128. The inner max avoids
    // dividing by zero.
    const int perPacket = std::max(1, kPacketBytes / (kBytesPerValue * std::max(1, sweep.inputCount())));
    // The sweep's end cuts the last packet short: with two inputs, 1000 samples and index 896, it
    // ends at 999 rather than 1023.
    const int last = std::min(sweep.samples(), index + perPacket) - 1;
    // Whichever comes first sends the packet. With two inputs it spans 127 intervals: at 1 µs it
    // fills after 127 µs, but at 10 µs that would take 1270 µs, so the 1 ms timer sends it.
    const double sent =
        std::min(sweep.readyTime(config_.path, last), sweep.readyTime(config_.path, index) + kLatencyTimerS);
    // The lower bound of one microframe keeps the caller's loop from spinning when the computed
    // time has already passed.
    waitUntil(lock, std::max(clock_.realTimeAt(sent), VirtualClock::RealClock::now() + kMicroframe));
}

// The mutex is free during the wait, which may also end before the given time, so callers must
// check their condition again. blockedCalls_ changes only with the mutex held; snapshot() reports
// it.
void Instrument::waitUntil(std::unique_lock<std::mutex>& lock, VirtualClock::RealClock::time_point until) {
    ++blockedCalls_;
    changed_.wait_until(lock, until);
    --blockedCalls_;
}

}  // namespace vantor_sim::detail
