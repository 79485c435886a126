// The record of API calls that tests read back through vantor_sim::callLog().
#ifndef VANTOR_SIM_CALL_LOG_H
#define VANTOR_SIM_CALL_LOG_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "VantorSim.h"

namespace vantor_sim::detail {

class CallLog {
public:
    enum class Rate { Ordinary, High };  ///< High: read_data and request_has_data

    static CallLog& instance();

    /// Cheap enough for every call: two relaxed loads.
    bool wants(Rate rate) const {
        return enabled_.load(std::memory_order_relaxed) &&
               (rate == Rate::Ordinary || withReads_.load(std::memory_order_relaxed));
    }
    void setRecording(bool enabled, bool withReads);
    /// Taken when a call begins, so that a call still running when the log is restarted is not
    /// recorded in the new log.
    std::uint64_t epoch() const { return epoch_.load(std::memory_order_relaxed); }
    /// Empties the log and starts a new epoch.
    void startEpoch();
    void add(std::uint64_t epochAtStart, Call call);
    std::vector<Call> calls() const;
    void clear();

private:
    std::atomic<bool> enabled_{false};
    std::atomic<bool> withReads_{false};
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> epoch_{0};
    std::vector<Call> calls_;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_CALL_LOG_H
