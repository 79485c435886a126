// The simulated instrument: its link to the host, the open handle, its settings, power and
// acquisition engine, all behind one lock, except that reads and has-data questions on the live
// sweep take its captured samples through the hand-off without the lock. Any call may come from
// any thread. Blocking calls wait on one condition that every state change signals and, after
// each wake, look their handle and request up again by token, so nothing they refer to can
// vanish under them.
#ifndef VANTOR_SIM_INSTRUMENT_H
#define VANTOR_SIM_INSTRUMENT_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "VantorAPI_defs.h"
#include "configuration.h"
#include "patternSource.h"
#include "sampleHandOff.h"
#include "simOptions.h"
#include "sweep.h"
#include "virtualClock.h"

namespace vantor_sim::detail {

class Instrument {
public:
    /// Attached: on the bus and answering. Flashing: its loader is taking new firmware.
    /// Rebooting: off the bus after a firmware write until plugged in again.
    enum class Link { Attached, Absent, Flashing, Rebooting };

    struct Counters {
        std::uint64_t requests = 0;         ///< sweeps accepted
        std::uint64_t sweepsCompleted = 0;  ///< sweeps whose every sample was read
        std::uint64_t samplesRead = 0;
    };

    struct SweepProgress {
        int samples;
        int captured;
        Sweep::Start start;
    };

    struct Snapshot {
        Link link;
        bool open;
        PowerState power;
        double firmware;
        bool loaderFound;
        Configuration config;
        Counters counters;
        int activeRequests;
        std::optional<SweepProgress> sweep;  ///< the live sweep, if any
        int blockedCalls;                    ///< calls waiting in the instrument (samples, finish, a write)
        SimOptions options;
    };

    /// The one instrument of this library; it lives until the process ends.
    static Instrument& instance();

    /// Back to the state of a freshly loaded library set up with `options`: every handle and
    /// request handed out before is dead from here on, and blocked calls wake to find so.
    void restart(const SimOptions& options);
    /// Bumped by every restart; tokens carry it.
    std::uint32_t generation() const { return generation_.load(std::memory_order_relaxed); }

    ErrorType open(int device, ScopeHandle* handle);
    /// Frees the handle and nulls it. `Clean` forgets a handle whose instrument was lost without
    /// complaint; `Close` reports COMM_ERROR for it, having been unable to tell the instrument.
    enum class CloseMode { Close, Clean };
    ErrorType close(ScopeHandle* handle, CloseMode mode);
    ErrorType firmwareVersion(double* version);
    ErrorType findLoader();
    ErrorType writeLoader();

    ErrorType requestData(ScopeHandle handle, Request* request, int samples, int mode);
    ErrorType hasData(ScopeHandle handle, Request request, bool* hasData);
    ErrorType read(ScopeHandle handle, Request request, int channel, double* volts);
    ErrorType waitForFinish(ScopeHandle handle, Request request);
    ErrorType stop(ScopeHandle handle, Request request);
    ErrorType release(ScopeHandle handle, Request* request);

    /// Runs `change(config, now)` on the settings of the open instrument. Samples already due
    /// are captured first, so they keep the settings they were taken with.
    template <class Change>
    ErrorType configure(ScopeHandle handle, Change&& change);
    /// Runs `look(config)` on the settings of the open instrument.
    template <class Look>
    ErrorType inspect(ScopeHandle handle, Look&& look);

    ErrorType powerState(ScopeHandle handle, PowerState* state);
    ErrorType powerUsage(ScopeHandle handle, double* watts);

    // Control from outside the host's view.
    void plug();
    /// The instrument leaves the bus: its open handle dies, blocked calls get COMM_ERROR.
    void unplug();
    /// As unplug, then plugged in again `afterS` seconds later (at once for 0), unless plug or
    /// unplug comes first.
    void replug(double afterS);
    /// False, changing nothing, when no instrument is attached to take the change.
    bool setPower(PowerState state);
    void setFirmware(double version);
    /// Wires inputs to pattern generators, or back to their outputs; samples already due keep
    /// what they saw.
    void setPatterns(const PatternWiring& wiring);
    /// Wires an input through a circuit under test, or back to its output; samples already due
    /// keep what they saw.
    void setCircuit(const CircuitCommand& command);
    Snapshot snapshot();

private:
    struct RetiredRequest {
        std::uintptr_t token;
        ErrorType status;
    };
    /// A request as found by its token: the live sweep (status SUCCESS or its interruption), a
    /// retired one (status only), or none (INVALID_REQUEST).
    struct FoundRequest {
        Sweep* sweep;
        ErrorType status;
    };

    // The first tests in these two are the read path's; the rest is out of line.
    ErrorType checkHandle(ScopeHandle handle) const {
        const std::uintptr_t token = reinterpret_cast<std::uintptr_t>(handle);
        return token != 0 && token == openHandle_ ? SUCCESS : checkOtherHandle(token);
    }
    ErrorType checkOtherHandle(std::uintptr_t token) const;
    FoundRequest find(std::uintptr_t token) {
        if (token != 0 && sweep_ && sweep_->token() == token) {
            return {sweep_.get(), sweep_->interruption};
        }
        return findRetired(token);
    }
    FoundRequest findRetired(std::uintptr_t token) const;
    /// Completes an automatic replug once its time has come.
    void settleLink();
    /// On the bus, powered up afresh.
    void attach();
    /// Off the bus: the open handle is lost.
    void detach();
    void endSession();
    void loseSession();
    /// Ends the live sweep, keeping its storage for the next one.
    void dropSweep();
    void retireSweep();
    void interruptSweep(ErrorType why);
    /// Captures what is due of the live sweep, and in any case sample `index` when unpaced.
    void captureDue(Sweep& sweep, int index);
    void captureAllDue();
    ErrorType readLocked(ScopeHandle handle, Request request, int channel, double* volts);
    void waitForSample(std::unique_lock<std::mutex>& lock, const Sweep& sweep, int index);
    /// Waits on the change condition, counted among the blocked calls meanwhile.
    void waitUntil(std::unique_lock<std::mutex>& lock, VirtualClock::RealClock::time_point until);
    void signalChange() { changed_.notify_all(); }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::uint32_t> generation_{0};
    SimOptions options_;
    VirtualClock clock_;
    std::uint64_t nextHandleSerial_ = 1;
    std::uint64_t nextRequestSerial_ = 1;

    Link link_ = Link::Attached;
    double rebootDoneAt_ = 0.0;
    double replugAt_ = std::numeric_limits<double>::infinity();  ///< while absent, when replug brings it back
    PowerState power_ = POWER_ON;
    double firmware_ = kApiVersion;
    int loaderFailuresLeft_ = 0;
    bool loaderFound_ = false;

    std::uintptr_t openHandle_ = 0;
    std::deque<std::uintptr_t> lostHandles_;  ///< opened before the instrument went away, not yet closed

    Configuration config_;
    std::unique_ptr<Sweep> sweep_;
    SampleHandOff handOff_;  ///< begun with sweep_, ended with it
    std::deque<RetiredRequest> retired_;
    Counters counters_;
    std::uint64_t powerReadings_ = 0;
    int blockedCalls_ = 0;  ///< not reset by restart: the calls are still there
};

template <class Change>
ErrorType Instrument::configure(ScopeHandle handle, Change&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    captureAllDue();
    const auto analogBefore = config_.path.analog;
    const ErrorType status = change(config_, clock_.now());
    config_.path.analogChanged(analogBefore, clock_.now());
    signalChange();
    return status;
}

template <class Look>
ErrorType Instrument::inspect(ScopeHandle handle, Look&& look) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ErrorType status = checkHandle(handle); status != SUCCESS) {
        return status;
    }
    return look(static_cast<const Configuration&>(config_));
}

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_INSTRUMENT_H
