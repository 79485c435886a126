// Preloaded into the program (LD_PRELOAD) to time the road from one sweep's end
// to the next sweep's request: it wraps the device library's calls of that road,
// GLib's wake-up of the GUI thread and the GUI thread's poll, and keeps each
// moment in a ring. Once SWEEP_TRACE_SECONDS of sweeps of SWEEP_TRACE_SAMPLES
// samples have been seen it writes the ring to SWEEP_TRACE_OUT, one moment a
// line (nanoseconds, thread, what), and records nothing more.
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "VantorAPI.h"

namespace {

enum Moment : int {
    LastRead,         // the last sample of the sweep handed out (when has_data then says no)
    NoMoreData,       // request_has_data returned false
    FinishReturned,   // wait_for_request_finish returned
    Released,         // release_request returned
    IdleAdded,        // g_idle_add_full called (the posted event's wake-up)
    ContextWoken,     // g_main_context_wakeup called
    PollEntered,      // the GUI thread went to sleep in poll
    PollReturned,     // and came back
    CountEntered,     // get_num_channels_on entered
    PowerReturned,    // get_power_state returned
    RequestEntered,   // request_data entered
    RequestReturned,  // request_data returned
    FirstRead,        // the sweep's first sample handed out
    kMoments
};
const char* const kNames[kMoments] = {
    "last-read",       "no-more-data",     "finish-returned", "released",      "idle-added",
    "context-woken",   "poll-entered",     "poll-returned",   "count-entered", "power-returned",
    "request-entered", "request-returned", "first-read"};

struct Entry {
    long long ns;
    int gui;
    int moment;
};

constexpr int kCapacity = 1 << 21;
Entry ring[kCapacity];
std::atomic<int> used{0};
std::atomic<bool> recording{false};
std::atomic<bool> written{false};
std::atomic<long long> firstRequestNs{0};

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

bool OnGuiThread() {
    return syscall(SYS_gettid) == getpid();
}

int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

void Write() {
    if (written.exchange(true))
        return;
    recording = false;
    const char* path = std::getenv("SWEEP_TRACE_OUT");
    FILE* out = std::fopen(path ? path : "sweep-trace.txt", "w");
    if (!out)
        return;
    const int n = std::min(used.load(), kCapacity);
    for (int i = 0; i < n; ++i)
        std::fprintf(out, "%lld %s %s\n", ring[i].ns, ring[i].gui ? "gui" : "worker", kNames[ring[i].moment]);
    std::fclose(out);
}

void Note(Moment moment, long long ns = 0) {
    if (!recording)
        return;
    const int i = used.fetch_add(1);
    if (i >= kCapacity)
        return;
    ring[i] = Entry{ns ? ns : Now(), OnGuiThread() ? 1 : 0, moment};
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

thread_local long long lastReadNs = 0;
thread_local bool awaitingFirstRead = false;

}  // namespace

extern "C" {

ErrorType Vantor_read_data(ScopeHandle handle, Request request, int channel, double* volts) {
    static auto next = Next<ErrorType (*)(ScopeHandle, Request, int, double*)>("Vantor_read_data");
    const ErrorType status = next(handle, request, channel, volts);
    if (status == SUCCESS) {
        lastReadNs = Now();
        if (awaitingFirstRead) {
            awaitingFirstRead = false;
            Note(FirstRead, lastReadNs);
        }
    }
    return status;
}

ErrorType Vantor_request_has_data(ScopeHandle handle, Request request, bool* hasData) {
    static auto next = Next<ErrorType (*)(ScopeHandle, Request, bool*)>("Vantor_request_has_data");
    const ErrorType status = next(handle, request, hasData);
    if (status == SUCCESS && !*hasData && lastReadNs) {
        Note(LastRead, lastReadNs);
        Note(NoMoreData);
        lastReadNs = 0;
    }
    return status;
}

ErrorType Vantor_wait_for_request_finish(ScopeHandle handle, Request request) {
    static auto next = Next<ErrorType (*)(ScopeHandle, Request)>("Vantor_wait_for_request_finish");
    const ErrorType status = next(handle, request);
    Note(FinishReturned);
    return status;
}

ErrorType Vantor_release_request(ScopeHandle handle, Request* request) {
    static auto next = Next<ErrorType (*)(ScopeHandle, Request*)>("Vantor_release_request");
    const ErrorType status = next(handle, request);
    Note(Released);
    return status;
}

ErrorType Vantor_get_num_channels_on(ScopeHandle handle, int* count) {
    static auto next = Next<ErrorType (*)(ScopeHandle, int*)>("Vantor_get_num_channels_on");
    Note(CountEntered);
    return next(handle, count);
}

ErrorType Vantor_get_power_state(ScopeHandle handle, PowerState* state) {
    static auto next = Next<ErrorType (*)(ScopeHandle, PowerState*)>("Vantor_get_power_state");
    const ErrorType status = next(handle, state);
    Note(PowerReturned);
    return status;
}

ErrorType Vantor_request_data(ScopeHandle handle, Request* request, int samples, int mode) {
    static auto next = Next<ErrorType (*)(ScopeHandle, Request*, int, int)>("Vantor_request_data");
    static const int wanted = Setting("SWEEP_TRACE_SAMPLES", 480);
    static const long long span = Setting("SWEEP_TRACE_SECONDS", 1) * 1000000000LL;
    // The first second of such sweeps settles; the next is recorded.
    const long long now = Now();
    if (samples == wanted && !written) {
        long long first = firstRequestNs.load();
        if (!first)
            firstRequestNs.compare_exchange_strong(first, now);
        first = firstRequestNs.load();
        if (now - first > 1000000000LL + span)
            Write();
        else if (now - first > 1000000000LL)
            recording = true;
    }
    Note(RequestEntered, now);
    const ErrorType status = next(handle, request, samples, mode);
    Note(RequestReturned);
    awaitingFirstRead = true;
    return status;
}

unsigned g_idle_add_full(int priority, void* function, void* data, void* notify) {
    static auto next = Next<unsigned (*)(int, void*, void*, void*)>("g_idle_add_full");
    Note(IdleAdded);
    return next(priority, function, data, notify);
}

void g_main_context_wakeup(void* context) {
    static auto next = Next<void (*)(void*)>("g_main_context_wakeup");
    Note(ContextWoken);
    next(context);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
    static auto next = Next<int (*)(pollfd*, nfds_t, int)>("poll");
    const bool gui = recording && OnGuiThread();
    if (gui)
        Note(PollEntered);
    const int ready = next(fds, count, timeout);
    if (gui)
        Note(PollReturned);
    return ready;
}
}
