/*
 * Keeps a list of calls under a mutex, while the switches and the epoch are atomics read without
 * it. A caller takes epoch() as its call begins and passes it to add(), which drops the entry if
 * startEpoch() has run since.
 */
#include "callLog.h"

#include <utility>

namespace vantor_sim::detail {

CallLog& CallLog::instance() {
    static CallLog* const log = new CallLog;  // never destroyed, like the instrument it records
    return *log;
}

void CallLog::setRecording(bool enabled, bool withReads) {
    withReads_.store(withReads, std::memory_order_relaxed);
    enabled_.store(enabled, std::memory_order_relaxed);
}

void CallLog::startEpoch() {
    std::lock_guard<std::mutex> lock(mutex_);
    epoch_.fetch_add(1, std::memory_order_relaxed);
    calls_.clear();
}

void CallLog::add(std::uint64_t epochAtStart, Call call) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (epochAtStart == epoch_.load(std::memory_order_relaxed)) {
        calls_.push_back(std::move(call));
    }
}

std::vector<Call> CallLog::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Leaves the epoch alone, so a call still running is recorded afterwards.
void CallLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace vantor_sim::detail
