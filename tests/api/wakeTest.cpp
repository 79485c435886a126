// A call blocked waiting for samples must return promptly, with the status that names what
// happened, when another thread stops, releases, closes, unplugs, replugs, powers off or resets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;

// One way to end the wait, run on the test's own thread while another thread is blocked. The
// handle and request are passed by value, so an action that gives the API their address, as
// Release and Close do, changes only its own copies. The same status is expected from both
// blocking calls.
struct Interruption {
    const char* name;
    std::function<void(ScopeHandle, Request)> act;
    ErrorType expected;
};

// Failure messages then show the case by name; a std::function has no readable form of its own.
std::ostream& operator<<(std::ostream& out, const Interruption& i) {
    return out << i.name;
}

enum class BlockedCall { Read, WaitForFinish };

void PrintTo(BlockedCall call, std::ostream* os) {
    *os << (call == BlockedCall::Read ? "Vantor_read_data" : "Vantor_wait_for_request_finish");
}

class WakeTest : public SimTest, public ::testing::WithParamInterface<std::tuple<Interruption, BlockedCall>> {
protected:
    // A sweep that cannot start for 96 s: its trigger level is never crossed, and the auto
    // trigger waits one sweep of 19200 samples 5 ms apart.
    Request requestAStalledSweep() {
        start("noise=0");
        switchInputsOn({1});
        // These checks are EXPECT, not ASSERT, because an ASSERT returns without a value and so
        // compiles only in a function returning void.
        EXPECT_EQ(Vantor_set_time_between_samples_in_us(handle, 5000.0), SUCCESS);
        EXPECT_EQ(Vantor_set_trigger_on(handle, true), SUCCESS);
        EXPECT_EQ(Vantor_set_trigger_level(handle, 3.0), SUCCESS);
        Request r = nullptr;
        EXPECT_EQ(Vantor_request_data(handle, &r, 19200, 1), SUCCESS);
        return r;
    }
};

TEST_P(WakeTest, BlockedCallReturnsWithTheStatusOfWhatHappened) {
    const auto& [interruption, blocked] = GetParam();
    Request r = requestAStalledSweep();
    const ScopeHandle h = handle;
    // The init capture `blocked = blocked` is needed because C++17 lambdas cannot capture a
    // structured binding directly. The launch policy guarantees a separate thread; a deferred call
    // would not start until get().
    auto call = std::async(std::launch::async, [h, r, blocked = blocked] {
        double volts = 0.0;
        return blocked == BlockedCall::Read ? Vantor_read_data(h, r, 1, &volts)
                                            : Vantor_wait_for_request_finish(h, r);
    });
    // The interruption must come after the call has begun to wait. Acting earlier would only show
    // what the call returns for a request that has already ended, not that a sleeping call is
    // woken.
    ASSERT_TRUE(waitForBlockedCalls(1));
    interruption.act(handle, r);
    // Five seconds is far below the 96 s the sweep needs, so a ready future means the call was
    // woken. If this fails, the future's destructor still blocks until the call returns.
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(call.get(), interruption.expected);
}

// The expected status depends on what was lost: the sweep alone, the request, the handle, the
// connection or the power.
const Interruption kInterruptions[] = {
    {"Stop", [](ScopeHandle h, Request r) { Vantor_stop_request(h, r); }, INTERRUPT_STOPPED},
    {"NewRequest",
     [](ScopeHandle h, Request) {
         // The second request displaces the waiting one, whose caller must see the same status as
         // after an explicit stop.
         Request next = nullptr;
         Vantor_request_data(h, &next, 10, 1);
     },
     INTERRUPT_STOPPED},
    {"Release", [](ScopeHandle h, Request r) { Vantor_release_request(h, &r); }, INVALID_REQUEST},
    {"Close", [](ScopeHandle h, Request) { Vantor_close(&h); }, VANTOR_NOT_OPEN},
    {"Clean", [](ScopeHandle h, Request) { Vantor_clean(&h); }, VANTOR_NOT_OPEN},
    {"Unplug", [](ScopeHandle, Request) { vantor_sim::command("unplug"); }, COMM_ERROR},
    {"CommError", [](ScopeHandle, Request) { vantor_sim::command("comm-error"); }, COMM_ERROR},
    {"ReplugAtOnce", [](ScopeHandle, Request) { vantor_sim::command("replug 0"); }, COMM_ERROR},
    {"Sleep", [](ScopeHandle, Request) { vantor_sim::command("sleep"); }, VANTOR_POWER_OFF},
    {"Short", [](ScopeHandle, Request) { vantor_sim::command("short"); }, VANTOR_POWER_OFF},
    {"Overcurrent", [](ScopeHandle, Request) { vantor_sim::command("overcurrent"); }, VANTOR_POWER_OFF},
    {"Reset", [](ScopeHandle, Request) { vantor_sim::reset("noise=0"); }, VANTOR_NOT_OPEN},
};

// Twelve interruptions times two blocking calls give 24 tests.
INSTANTIATE_TEST_SUITE_P(Interruptions, WakeTest,
                         ::testing::Combine(::testing::ValuesIn(kInterruptions),
                                            ::testing::Values(BlockedCall::Read, BlockedCall::WaitForFinish)),
                         [](const auto& info) {
                             // Joins both parameters into a unique name made of letters only, for
                             // example "StopWakesRead".
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == BlockedCall::Read ? "WakesRead"
                                                                                  : "WakesWait");
                         });

TEST(WakeOnSettingsTest, ASettingChangeThatBringsTheTriggerWakesTheReader) {
    // Waiting for a crossing of 3 V that the output, once switched on, provides within 100 ms.
    ASSERT_TRUE(vantor_sim::reset("noise=0"));
    // This test has no fixture and owns its handle, so it closes the handle itself at the end.
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 5000.0), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_on(handle, true), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_level(handle, 3.0), SUCCESS);
    // The wave is prepared while the output is still off, so nothing crosses 3 V yet. At 10 Hz one
    // period is 100 ms, or 20 samples 5 ms apart, and its 4 V amplitude exceeds the trigger level.
    ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, 10.0), SUCCESS);
    Request r = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &r, 19200, 1), SUCCESS);
    auto read = std::async(std::launch::async, [handle, r] {
        double volts = 0.0;
        return Vantor_read_data(handle, r, 1, &volts);
    });
    ASSERT_TRUE(waitForBlockedCalls(1));
    ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    // Unwoken, the reader would sleep through its 20 s look ahead; the auto trigger is 96 s off.
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    // Here the wake must deliver a sample: the reader goes on with the same request instead of
    // reporting an interruption.
    EXPECT_EQ(read.get(), SUCCESS);
    Vantor_close(&handle);
}

}  // namespace
