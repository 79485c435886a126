/*
 * Holds one control command and runs it on the instrument when a countdown of matching calls runs
 * out. arm() fills the slot, beforeCall() passes control to reach() while the flag is up, and
 * answer() hands back the result.
 */
#include "armedCommand.h"

#include "controlCommands.h"
#include "instrument.h"

namespace vantor_sim::detail {

ArmedCommand& ArmedCommand::instance() {
    static ArmedCommand* const armed = new ArmedCommand;  // never destroyed, like the instrument
    return *armed;
}

void ArmedCommand::arm(const std::string& function, int nth, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++arming_;
    function_ = function;
    callsLeft_ = nth;
    line_ = line;
    answer_.clear();
    armed_.store(nth > 0, std::memory_order_relaxed);
}

void ArmedCommand::disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++arming_;
    armed_.store(false, std::memory_order_relaxed);
    answer_.clear();
}

std::string ArmedCommand::answer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
}

void ArmedCommand::reach(const char* function) {
    std::string line;
    std::uint64_t arming = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is read again under the lock, since another thread may have fired or disarmed
        // meanwhile. Only a matching name counts: with `nth` at 3, two calls return here and the
        // third goes on.
        if (!armed_.load(std::memory_order_relaxed) || function_ != function || --callsLeft_ > 0) {
            return;
        }
        // Lowered before the command runs, so that it fires once.
        armed_.store(false, std::memory_order_relaxed);
        line = line_;
        arming = arming_;
    }
    // Outside the lock: the command takes the instrument's, and may wake other callers that
    // come through here.
    std::string answer = runControlCommand(Instrument::instance(), line);
    std::lock_guard<std::mutex> lock(mutex_);
    if (arming == arming_) {
        answer_ = std::move(answer);
    }
}

}  // namespace vantor_sim::detail
