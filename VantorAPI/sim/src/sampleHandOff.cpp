/*
 * Hands captured samples to readers through one atomic word per input, which packs a read cursor,
 * two state flags and a sweep tag. A sweep opens with begin, grows by store followed by publish,
 * and closes with interrupt or end. Both take and tryRead load a value first and then claim it by
 * advancing the cursor; take reports why it has none, while tryRead returns nothing to send the
 * caller to the locked path.
 */
#include "sampleHandOff.h"

namespace vantor_sim::detail {

SampleHandOff::SampleHandOff() {
    // Closed from the start, so a tryRead before the first begin returns nothing.
    for (std::atomic<std::uint64_t>& word : words_) {
        word.store(kClosed, std::memory_order_relaxed);
    }
    for (auto& buffer : buffers_) {
        // Left uninitialised: pages are touched only as sweeps fill them.
        buffer.reset(new std::atomic<double>[kMaxSamples]);
    }
}

void SampleHandOff::begin(std::uintptr_t handle, std::uintptr_t request, int samples,
                          const std::array<bool, kInputCount>& inputs) {
    // The tag sits above the cursor and both flags, so two sweeps' words differ even at equal
    // cursors and a claim prepared in an old sweep cannot succeed in a new one. The first sweep's
    // tag is 1 << 18.
    const std::uint64_t tag = ++incarnation_ << kTagShift;
    handle_.store(handle, std::memory_order_release);
    request_.store(request, std::memory_order_release);
    samples_.store(samples, std::memory_order_release);
    published_.store(0, std::memory_order_release);
    // Last: a read that sees the new words sees the fields above.
    for (int input = 0; input < kInputCount; ++input) {
        words_[input].store(tag | (inputs[input] ? 0 : kOff), std::memory_order_release);
    }
}

// There is no bounds check: first + count must not exceed kMaxSamples.
void SampleHandOff::store(int input, int first, const double* values, int count) {
    std::atomic<double>* out = buffers_[input].get() + first;
    for (int i = 0; i < count; ++i) {
        // Release: a read that loads a value of a sweep begun after its own has ended must see
        // that end when it claims, and fail.
        out[i].store(values[i], std::memory_order_release);
    }
}

void SampleHandOff::interrupt() {
    for (std::atomic<std::uint64_t>& word : words_) {
        // Setting just the one bit keeps the cursor and the off flag, so reads and end still count
        // what was taken before the interruption.
        word.fetch_or(kClosed, std::memory_order_acq_rel);
    }
}

SampleHandOff::Reads SampleHandOff::end() {
    std::array<std::uint64_t, kInputCount> words;
    for (int input = 0; input < kInputCount; ++input) {
        // Reading the final cursor and closing the word is one step, so a racing claim either
        // lands before it and is counted, or fails.
        words[input] = words_[input].exchange(kClosed, std::memory_order_acq_rel);
    }
    return readsOf(words);
}

SampleHandOff::Reads SampleHandOff::reads() const {
    return readsOf(loadWords());
}

std::array<std::uint64_t, kInputCount> SampleHandOff::loadWords() const {
    std::array<std::uint64_t, kInputCount> words;
    for (int input = 0; input < kInputCount; ++input) {
        words[input] = words_[input].load(std::memory_order_acquire);
    }
    return words;
}

SampleHandOff::Reads SampleHandOff::readsOf(const std::array<std::uint64_t, kInputCount>& words) const {
    const int samples = samples_.load(std::memory_order_relaxed);
    // With 1000 samples and two inputs at cursors 1000 and 400, this gives 1400 reads and not
    // complete. A sweep with no inputs counts as complete with 0 reads.
    Reads reads{0, true};
    for (const std::uint64_t word : words) {
        if ((word & kOff) == 0) {
            reads.samples += cursorOf(word);
            reads.complete = reads.complete && cursorOf(word) == samples;
        }
    }
    return reads;
}

SampleHandOff::Take SampleHandOff::take(int input, double& volts) {
    // The lock keeps the sweep and its published count still; only other reads move the cursor.
    const int samples = samples_.load(std::memory_order_relaxed);
    const int published = published_.load(std::memory_order_relaxed);
    std::uint64_t word = words_[input].load(std::memory_order_acquire);
    for (;;) {
        const int cursor = cursorOf(word);
        // Tested before the published count because at the end of a fully captured sweep both
        // tests hold, and the answer must then be AllRead.
        if (cursor >= samples) {
            return Take::AllRead;
        }
        if (cursor >= published) {
            return Take::NotCaptured;
        }
        const double value = buffers_[input][cursor].load(std::memory_order_relaxed);
        // Adding 1 moves the cursor alone: it is below samples, which fits the 16-bit field, so
        // nothing carries into the flags. A failed exchange reloads the word, and the limits are
        // checked again against the new cursor.
        if (words_[input].compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
            volts = value;
            return Take::Taken;
        }
    }
}

bool SampleHandOff::hasUnread() const {
    return wordsHaveUnread(loadWords(), samples_.load(std::memory_order_relaxed));
}

bool SampleHandOff::wordsHaveUnread(const std::array<std::uint64_t, kInputCount>& words, int samples) const {
    for (const std::uint64_t word : words) {
        if ((word & kOff) == 0 && cursorOf(word) < samples) {
            return true;
        }
    }
    return false;
}

std::optional<ErrorType> SampleHandOff::tryRead(std::uintptr_t handle, std::uintptr_t request, int input,
                                                double& volts) {
    std::atomic<std::uint64_t>& slot = words_[input];
    std::uint64_t word = slot.load(std::memory_order_acquire);
    while ((word & kClosed) == 0) {
        // Loaded after the word, these are its sweep's or a later one's; a later one has closed
        // this word, so the claim below fails.
        if (request_.load(std::memory_order_acquire) != request ||
            handle_.load(std::memory_order_acquire) != handle) {
            return std::nullopt;
        }
        if ((word & kOff) != 0) {
            return VANTOR_CHANNEL_OFF;
        }
        const int cursor = cursorOf(word);
        // Also true once the whole sweep has been read, so running out of samples is left to the
        // locked path.
        if (cursor >= published_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        // Must come before the claim: once the cursor has moved, a new sweep could overwrite this
        // slot unnoticed.
        const double value = buffers_[input][cursor].load(std::memory_order_acquire);
        if (slot.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
            volts = value;
            return SUCCESS;
        }
    }
    return std::nullopt;
}

bool SampleHandOff::surelyHasUnread(std::uintptr_t handle, std::uintptr_t request) const {
    const std::array<std::uint64_t, kInputCount> words = loadWords();
    // Interrupting closes the words one at a time, so a single closed word is enough to give up.
    for (const std::uint64_t word : words) {
        if ((word & kClosed) != 0) {
            return false;
        }
    }
    // Unread is measured against the sweep's full length, not the published count: a cursor at 10
    // of 100 gives true even if just 10 are captured.
    return request_.load(std::memory_order_acquire) == request &&
           handle_.load(std::memory_order_acquire) == handle &&
           wordsHaveUnread(words, samples_.load(std::memory_order_acquire));
}

}  // namespace vantor_sim::detail
