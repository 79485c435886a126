// The error queue a client reads with SYSTem:ERRor?: first in, first out,
// bounded, with the overflow marked the standard way.
#ifndef VANTOR_SCPI_ERROR_QUEUE_H
#define VANTOR_SCPI_ERROR_QUEUE_H

#include <cstddef>
#include <deque>
#include <string>

class ScpiErrorQueue {
public:
    /// The most entries held; the last of them becomes -350 on overflow.
    static constexpr std::size_t kCapacity = 32;

    /// Adds an error. When the queue is full the most recent entry is
    /// replaced by "Queue overflow" and later errors are dropped until a
    /// read makes room, so the oldest errors (the causes) survive.
    void Push(int code, const std::string& detail = "");

    /// Removes and returns the oldest entry as `code,"text"`, or
    /// `0,"No error"` when the queue is empty.
    std::string Pop();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        int code;
        std::string text;
    };
    std::deque<Entry> entries_;
};

#endif  // VANTOR_SCPI_ERROR_QUEUE_H
