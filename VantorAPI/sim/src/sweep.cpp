#include "sweep.h"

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

// Samples are computed in blocks of this many on the stack, then stored into the hand-off.
constexpr int kCaptureBlock = 512;

}  // namespace

Sweep::Sweep(const SweepPlan& plan)
    : token_(plan.token), samples_(plan.samples), interval_(plan.interval), inputs_(plan.inputs) {
    for (int input = 0; input < kInputCount; ++input) {
        noise_[input] =
            GaussianStream({plan.seed, plan.serial, static_cast<std::uint64_t>(input), kSampleNoise});
    }
    if (plan.trigger.on) {
        const GaussianStream triggerNoise(
            {plan.seed, plan.serial, static_cast<std::uint64_t>(plan.trigger.source - 1), kTriggerNoise});
        search_.emplace(plan.trigger, plan.requestTime, interval_, samples_, triggerNoise);
    } else {
        start_ = plan.requestTime;
    }
}

void Sweep::captureUntil(const SignalPath& path, double until, int limit, SampleHandOff& out) {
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
    double block[kCaptureBlock];
    for (int input = 0; input < kInputCount; ++input) {
        if (!inputs_[input]) {
            continue;
        }
        for (int first = captured_; first < due; first += kCaptureBlock) {
            const int count = std::min(kCaptureBlock, due - first);
            path.capture(input, *start_, interval_, first, count, noise_[input], block);
            out.store(input, first, block, count);
        }
    }
    captured_ = due;
    out.publish(captured_);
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

}  // namespace vantor_sim::detail
