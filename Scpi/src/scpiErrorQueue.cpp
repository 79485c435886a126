/*
 * Holds errors in order of arrival up to a fixed capacity and writes each as its code and quoted
 * text when taken.
 */
#include "scpiErrorQueue.h"

#include "scpiError.h"
#include "scpiResponse.h"

void ScpiErrorQueue::Push(int code, const std::string& detail) {
    std::string text = ScpiErrorText(code);
    if (!detail.empty()) {
        text += "; " + detail;
    }
    if (entries_.size() < kCapacity) {
        entries_.push_back({code, text});
        return;
    }
    // When full, the newest entry gives way to the overflow mark; further errors are dropped until
    // a Pop makes room, so the oldest survive.
    if (entries_.back().code != ScpiCode::kQueueOverflow) {
        entries_.back() = {ScpiCode::kQueueOverflow, ScpiErrorText(ScpiCode::kQueueOverflow)};
    }
}

std::string ScpiErrorQueue::Pop() {
    if (entries_.empty()) {
        return "0," + FormatScpiString(ScpiErrorText(ScpiCode::kNoError));
    }
    Entry entry = entries_.front();
    entries_.pop_front();
    return std::to_string(entry.code) + "," + FormatScpiString(entry.text);
}
