// How the live sweep's samples pass from the instrument, which captures them holding its lock,
// to the host's reads, which take them without it. The instrument is the one writer: it stores
// captured values, then publishes their count (release). A read finds its request and handle
// in the published fields, claims the next sample of its input by compare-and-swap on that
// input's word (the read cursor, tagged with the sweep's incarnation and its open/off state) and
// returns the value it loaded before the claim. Everything that ends or interrupts a sweep
// rewrites the words under the lock, so a claim that succeeds proves the sweep was live and
// uninterrupted at that moment, and a value loaded from storage a later sweep has begun to
// reuse makes the claim fail. Whatever a read cannot settle this way it leaves to the
// instrument's locked path, which answers in the order the contract checks.
#ifndef VANTOR_SIM_SAMPLE_HAND_OFF_H
#define VANTOR_SIM_SAMPLE_HAND_OFF_H

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "VantorAPI_defs.h"
#include "instrumentLimits.h"

namespace vantor_sim::detail {

class alignas(64) SampleHandOff {
public:
    SampleHandOff();

    // ---- the instrument's side, its lock held ----------------------------------------

    /// A new sweep of `samples` per input on `inputs`, answering to `request` of `handle`.
    void begin(std::uintptr_t handle, std::uintptr_t request, int samples,
               const std::array<bool, kInputCount>& inputs);
    /// Stores values of `input` from sample `first` on; readable once published.
    void store(int input, int first, const double* values, int count);
    /// Samples 0 .. captured - 1 of every input in the sweep are stored.
    void publish(int captured) { published_.store(captured, std::memory_order_release); }
    /// Stopped or powered off: every read goes to the locked path from here on.
    void interrupt();

    struct Reads {
        std::uint64_t samples;  ///< successful reads
        bool complete;          ///< every sample of every input in the sweep read
    };
    /// Ends the sweep, answering what was read of it.
    Reads end();
    /// What has been read of the live sweep so far.
    Reads reads() const;

    enum class Take { Taken, NotCaptured, AllRead };
    /// Claims the next sample of `input` of the live, uninterrupted sweep.
    Take take(int input, double& volts);
    int cursor(int input) const { return cursorOf(words_[input].load(std::memory_order_acquire)); }
    int published() const { return published_.load(std::memory_order_acquire); }
    bool hasUnread() const;

    // ---- the host's side, without the lock --------------------------------------------

    /// SUCCESS with the next sample, VANTOR_CHANNEL_OFF, or nothing when the locked path must
    /// answer (another request or handle, interrupted, ended, nothing captured to take).
    std::optional<ErrorType> tryRead(std::uintptr_t handle, std::uintptr_t request, int input, double& volts);
    /// True when `request` of `handle` is the live sweep and an input has unread samples;
    /// false when the locked path must answer.
    bool surelyHasUnread(std::uintptr_t handle, std::uintptr_t request) const;

private:
    static constexpr std::uint64_t kCursorMask = 0xffff;
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 16;  ///< no live, uninterrupted sweep
    static constexpr std::uint64_t kOff = std::uint64_t{1} << 17;     ///< input not in the sweep
    static constexpr unsigned kTagShift = 18;
    static_assert(kMaxSamples <= static_cast<int>(kCursorMask), "a cursor fits its field");

    static int cursorOf(std::uint64_t word) { return static_cast<int>(word & kCursorMask); }
    /// Every input's word, each loaded with acquire order.
    std::array<std::uint64_t, kInputCount> loadWords() const;
    /// Successful reads and completeness, from the inputs' words.
    Reads readsOf(const std::array<std::uint64_t, kInputCount>& words) const;
    bool wordsHaveUnread(const std::array<std::uint64_t, kInputCount>& words, int samples) const;

    std::array<std::atomic<std::uint64_t>, kInputCount> words_;
    std::atomic<std::uintptr_t> handle_{0};
    std::atomic<std::uintptr_t> request_{0};
    std::atomic<int> samples_{0};
    std::atomic<int> published_{0};
    /// Atomic so that a read still loading from storage a new sweep reuses is no data race;
    /// its claim then fails. Allocated once at full length, so nothing a read holds is freed.
    std::array<std::unique_ptr<std::atomic<double>[]>, kInputCount> buffers_;
    std::uint64_t incarnation_ = 0;  ///< the instrument's side only
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_SAMPLE_HAND_OFF_H
