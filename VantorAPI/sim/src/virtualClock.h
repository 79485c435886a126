// The instrument's time: real time scaled by the simulation speed, starting at zero when
// the instrument state is (re)started.
#ifndef VANTOR_SIM_VIRTUAL_CLOCK_H
#define VANTOR_SIM_VIRTUAL_CLOCK_H

#include <algorithm>
#include <chrono>

namespace vantor_sim::detail {

class VirtualClock {
public:
    using RealClock = std::chrono::steady_clock;

    explicit VirtualClock(double speed = 1.0) : start_(RealClock::now()), speed_(speed) {}

    double now() const { return std::chrono::duration<double>(RealClock::now() - start_).count() * speed_; }

    /// The real moment the clock reads `seconds`; far-off or endless waits are capped so that
    /// the arithmetic cannot overflow (waiters re-check on every wake anyway).
    RealClock::time_point realTimeAt(double seconds) const {
        constexpr double kFarFutureS = 1.0e6;
        const double real = std::min(seconds / speed_, kFarFutureS);
        return start_ + std::chrono::duration_cast<RealClock::duration>(std::chrono::duration<double>(real));
    }

private:
    RealClock::time_point start_;
    double speed_;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_VIRTUAL_CLOCK_H
