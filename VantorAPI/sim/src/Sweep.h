// One acquisition: it captures the inputs that were on when it was requested, sample by
// sample as the instrument's clock passes them, and hands them out input by input.
#ifndef VANTOR_SIM_SWEEP_H
#define VANTOR_SIM_SWEEP_H

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "GaussianStream.h"
#include "InstrumentLimits.h"
#include "SignalPath.h"
#include "TriggerSearch.h"
#include "VantorAPI_defs.h"

namespace vantor_sim::detail {

/// Sample storage per input; it passes from sweep to sweep so that a new sweep neither
/// allocates nor clears 600 kB.
using SampleBuffers = std::array<std::vector<double>, kInputCount>;

struct SweepPlan {
    std::uintptr_t token;
    std::uint64_t serial;
    int samples;
    double interval;  ///< seconds
    std::array<bool, kInputCount> inputs;
    TriggerSettings trigger;
    double requestTime;
    std::uint64_t seed;
};

class Sweep {
public:
    Sweep(const SweepPlan& plan, SampleBuffers buffers);
    /// Hands the storage on to the next sweep; this one is done with.
    SampleBuffers takeBuffers() { return std::move(buffers_); }

    std::uintptr_t token() const { return token_; }
    int samples() const { return samples_; }
    bool includes(int input) const { return inputs_[input]; }
    int inputCount() const;
    int captured() const { return captured_; }
    bool captureComplete() const { return captured_ == samples_; }

    /// Waiting: for the trigger. Immediate: the trigger was off. Auto: no crossing came in time.
    enum class Start { Waiting, Immediate, Triggered, Auto };
    Start start() const;

    /// Captures every sample whose time has come by `until`, stopping before index `limit`.
    void captureUntil(const SignalPath& path, double until, int limit);
    /// When it is worth looking again for sample `index` (virtual seconds), if nothing changes.
    double readyTime(const SignalPath& path, int index) const;

    int cursor(int input) const { return cursors_[input]; }
    /// The next unread captured sample of `input`; the caller has checked there is one.
    double take(int input) { return buffers_[input][cursors_[input]++]; }
    bool hasUnread() const;
    bool fullyRead() const { return !hasUnread(); }

    /// Why reads end early (INTERRUPT_STOPPED, VANTOR_POWER_OFF), SUCCESS while the sweep runs.
    ErrorType interruption = SUCCESS;

private:
    std::uintptr_t token_;
    int samples_;
    double interval_;
    std::array<bool, kInputCount> inputs_;
    std::optional<double> start_;
    std::optional<TriggerSearch> search_;
    std::array<GaussianStream, kInputCount> noise_;
    SampleBuffers buffers_;
    std::array<int, kInputCount> cursors_{};
    int captured_ = 0;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_SWEEP_H
