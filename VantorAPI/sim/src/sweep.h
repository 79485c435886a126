// One acquisition: it captures the inputs that were on when it was requested, sample by
// sample as the instrument's clock passes them, into the hand-off that the reads take them from.
#ifndef VANTOR_SIM_SWEEP_H
#define VANTOR_SIM_SWEEP_H

#include <array>
#include <cstdint>
#include <optional>

#include "VantorAPI_defs.h"
#include "gaussianStream.h"
#include "instrumentLimits.h"
#include "sampleHandOff.h"
#include "signalPath.h"
#include "triggerSearch.h"

namespace vantor_sim::detail {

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
    explicit Sweep(const SweepPlan& plan);

    std::uintptr_t token() const { return token_; }
    int samples() const { return samples_; }
    bool includes(int input) const { return inputs_[input]; }
    int inputCount() const;
    int captured() const { return captured_; }
    bool captureComplete() const { return captured_ == samples_; }

    /// Waiting: for the trigger. Immediate: the trigger was off. Auto: no crossing came in time.
    enum class Start { Waiting, Immediate, Triggered, Auto };
    Start start() const;

    /// Captures into `out` every sample whose time has come by `until`, stopping before index
    /// `limit`, and publishes them.
    void captureUntil(const SignalPath& path, double until, int limit, SampleHandOff& out);
    /// When it is worth looking again for sample `index` (virtual seconds), if nothing changes.
    double readyTime(const SignalPath& path, int index) const;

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
    int captured_ = 0;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_SWEEP_H
