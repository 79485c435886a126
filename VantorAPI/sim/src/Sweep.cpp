#include "Sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor_sim::detail {
namespace {

// Noise streams are named by purpose so the trigger's look at the source never shares
// deviates with the samples.
constexpr std::uint64_t kSampleNoise = 1;
constexpr std::uint64_t kTriggerNoise = 2;

// How far ahead a waiter may look for a trigger it has not seen yet; bounds the work a
// wake costs when settings keep changing.
constexpr int kTriggerLookaheadPoints = 4096;

}  // namespace

Sweep::Sweep(const SweepPlan& plan, SampleBuffers buffers)
    : token_(plan.token),
      samples_(plan.samples),
      interval_(plan.interval),
      inputs_(plan.inputs),
      buffers_(std::move(buffers)) {
    for (int input = 0; input < kInputCount; ++input) {
        noise_[input] =
            GaussianStream({plan.seed, plan.serial, static_cast<std::uint64_t>(input), kSampleNoise});
        // Only ever grown: shrinking and regrowing would clear the storage all over again.
        if (inputs_[input] && buffers_[input].size() < static_cast<std::size_t>(samples_)) {
            buffers_[input].resize(samples_);
        }
    }
    if (plan.trigger.on) {
        const GaussianStream triggerNoise(
            {plan.seed, plan.serial, static_cast<std::uint64_t>(plan.trigger.source - 1), kTriggerNoise});
        search_.emplace(plan.trigger, plan.requestTime, interval_, samples_, triggerNoise);
    } else {
        start_ = plan.requestTime;
    }
}

void Sweep::captureUntil(const SignalPath& path, double until, int limit) {
    if (!start_) {
        start_ = search_->advance(path, until);
        if (!start_) {
            return;
        }
    }
    int due = samples_;
    if (until < std::numeric_limits<double>::infinity()) {
        // The small allowance absorbs rounding when `until` is exactly a sample time.
        const double elapsed = (until - *start_) / interval_ + 1e-9;
        due = elapsed < 0.0 ? 0 : static_cast<int>(std::min<double>(samples_, std::floor(elapsed) + 1.0));
    }
    due = std::min(due, limit);
    if (due <= captured_) {
        return;
    }
    for (int input = 0; input < kInputCount; ++input) {
        if (inputs_[input]) {
            path.capture(input, *start_, interval_, captured_, due - captured_, noise_[input],
                         buffers_[input].data() + captured_);
        }
    }
    captured_ = due;
}

int Sweep::inputCount() const {
    return static_cast<int>(std::count(inputs_.begin(), inputs_.end(), true));
}

double Sweep::readyTime(const SignalPath& path, int index) const {
    if (start_) {
        return *start_ + index * interval_;
    }
    TriggerSearch probe = *search_;
    const double horizon = probe.nextPointTime() + kTriggerLookaheadPoints * interval_;
    if (const std::optional<double> start = probe.advance(path, horizon)) {
        return std::max(probe.decidedAt(), *start + index * interval_);
    }
    return horizon;
}

Sweep::Start Sweep::start() const {
    if (!start_) {
        return Start::Waiting;
    }
    if (!search_) {
        return Start::Immediate;
    }
    return search_->gaveUp() ? Start::Auto : Start::Triggered;
}

bool Sweep::hasUnread() const {
    for (int input = 0; input < kInputCount; ++input) {
        if (inputs_[input] && cursors_[input] < samples_) {
            return true;
        }
    }
    return false;
}

}  // namespace vantor_sim::detail
