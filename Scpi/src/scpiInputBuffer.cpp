/*
 * Cuts incoming bytes into lines at LF, keeping the unfinished one in `partial_` and finished ones
 * in `complete_` until Next takes them. A line past the bound sets `discarding_`, which lasts
 * until its LF; it is then queued empty and marked, so it keeps its place among the others.
 */
#include "scpiInputBuffer.h"

#include <cstring>

void ScpiInputBuffer::Append(const char* bytes, std::size_t length) {
    const char* end = bytes + length;
    while (bytes < end) {
        const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
        const char* stop = newline ? newline : end;
        if (!discarding_) {
            // `partial_` never exceeds the bound, so this cannot wrap. With a bound of 10 and 8
            // bytes held, 2 more fit and 3 drop the line; a CR counts too.
            std::size_t room = maxLine_ - partial_.size();
            std::size_t take = static_cast<std::size_t>(stop - bytes);
            if (take > room) {
                partial_.clear();
                discarding_ = true;
            } else {
                partial_.append(bytes, take);
            }
        }
        if (!newline) {
            return;
        }
        EndLine();
        bytes = newline + 1;
    }
}

void ScpiInputBuffer::EndLine() {
    ScpiInputLine line;
    line.tooLong = discarding_;
    if (!discarding_) {
        line.text.swap(partial_);
        // PyVISA writes CR LF by default.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
        }
    }
    partial_.clear();
    discarding_ = false;
    complete_.push_back(std::move(line));
}

bool ScpiInputBuffer::Next(ScpiInputLine* line) {
    if (complete_.empty()) {
        return false;
    }
    *line = std::move(complete_.front());
    complete_.pop_front();
    return true;
}
