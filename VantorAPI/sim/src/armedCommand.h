// A control command held back until a chosen library call begins, so that a test can put a
// fault at an exact point of what a caller does (between two reads, before the wait for the
// end of a sweep) rather than wherever a clock happens to have got the caller to.
#ifndef VANTOR_SIM_ARMED_COMMAND_H
#define VANTOR_SIM_ARMED_COMMAND_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vantor_sim::detail {

class ArmedCommand {
public:
    static ArmedCommand& instance();

    /// Runs `line` before the `nth` call of `function` from now on; replaces what was armed.
    void arm(const std::string& function, int nth, const std::string& line);
    void disarm();
    /// Every entry point calls this as it begins; it costs one relaxed load while nothing is armed.
    void beforeCall(const char* function) {
        if (armed_.load(std::memory_order_relaxed)) {
            reach(function);
        }
    }
    /// The command's answer once it has run; empty until then.
    std::string answer() const;

private:
    void reach(const char* function);

    std::atomic<bool> armed_{false};
    mutable std::mutex mutex_;
    std::uint64_t arming_ = 0;  ///< counts arm and disarm, so that a stale answer is dropped
    std::string function_;
    int callsLeft_ = 0;
    std::string line_;
    std::string answer_;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_ARMED_COMMAND_H
