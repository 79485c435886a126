// The call log: every call in order with its arguments and status, reads only on request.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Keeps only the texts, so a whole sequence can be compared at once; tests that care about a
// status take it from callLog() by index.
std::vector<std::string> loggedTexts() {
    std::vector<std::string> texts;
    for (const vantor_sim::Call& call : vantor_sim::callLog()) {
        texts.push_back(call.text());
    }
    return texts;
}

TEST(CallLogTest, RecordsEachCallWithItsArgumentsAndStatusButNotReadsByDefault) {
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    ScopeHandle handle = nullptr;
    Request request = nullptr;
    double volts = 0.0;
    bool hasData = false;
    PowerState power = POWER_OFF;
    Vantor_open(1, &handle);
    Vantor_set_ChX_on(handle, 1, true);
    Vantor_set_ChX_gain(handle, 1, 2.5);
    Vantor_set_trigger_edge(handle, FALLING_EDGE);
    Vantor_set_AX_wave_type(handle, 2, TRIANGLE_WAVE);
    // The 0.5 Hz for P2 is refused as too small, yet the call is logged with the arguments as
    // given.
    Vantor_set_P1_P2_frequencies_in_hz(handle, 1000.0, 0.5);
    Vantor_request_data(handle, &request, 2400, 1);
    // This call and the next count as reads, so neither appears in the expected list: 16 calls are
    // made and 14 are logged.
    Vantor_request_has_data(handle, request, &hasData);
    Vantor_read_data(handle, request, 1, &volts);
    Vantor_stop_request(handle, request);
    Vantor_release_request(handle, &request);
    Vantor_get_power_state(handle, &power);
    // A null output pointer is logged as "null", a real one as "out", so the log shows the mistake
    // without printing an address.
    Vantor_get_power_state(handle, nullptr);
    Vantor_check_FW_version(&volts);
    Vantor_close(&handle);
    // The first close has nulled the handle, so this one is logged as Vantor_close(null) and
    // answers VANTOR_NOT_OPEN.
    Vantor_close(&handle);

    // Enumerators appear as their numbers: FALLING_EDGE and TRIANGLE_WAVE are both 1. Handles and
    // requests appear as h1 and r1, which keeps the texts the same from run to run.
    const std::vector<std::string> expected = {
        "Vantor_open(1, out)",
        "Vantor_set_ChX_on(h1, 1, true)",
        "Vantor_set_ChX_gain(h1, 1, 2.5)",
        "Vantor_set_trigger_edge(h1, 1)",
        "Vantor_set_AX_wave_type(h1, 2, 1)",
        "Vantor_set_P1_P2_frequencies_in_hz(h1, 1000, 0.5)",
        "Vantor_request_data(h1, out, 2400, 1)",
        "Vantor_stop_request(h1, r1)",
        "Vantor_release_request(h1, r1)",
        "Vantor_get_power_state(h1, out)",
        "Vantor_get_power_state(h1, null)",
        "Vantor_check_FW_version(out)",
        "Vantor_close(h1)",
        "Vantor_close(null)",
    };
    EXPECT_EQ(loggedTexts(), expected);
    const std::vector<vantor_sim::Call> calls = vantor_sim::callLog();
    // Must be an ASSERT, since the lines below index up to 13 and would run past the end of a
    // shorter log.
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls[5].status, VALUE_ERROR_TOO_SMALL);
    EXPECT_EQ(calls[10].status, UNKNOWN_ERROR);
    EXPECT_EQ(calls[13].status, VANTOR_NOT_OPEN);
}

TEST(CallLogTest, ReadsAreRecordedWhenAskedFor) {
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    ScopeHandle handle = nullptr;
    Request request = nullptr;
    Vantor_open(1, &handle);
    Vantor_set_ChX_on(handle, 2, true);
    Vantor_request_data(handle, &request, 10, 1);
    // The second argument adds the reads to the log.
    vantor_sim::setCallLog(true, true);
    // Drops the set-up calls only; the handle and the request keep their numbers, so the texts
    // below still say h1 and r1.
    vantor_sim::clearCallLog();
    bool hasData = false;
    double volts = 0.0;
    Vantor_request_has_data(handle, request, &hasData);
    Vantor_read_data(handle, request, 2, &volts);
    // Only channel 2 was switched on, so this read fails with VANTOR_CHANNEL_OFF and is logged all
    // the same, at index 2.
    Vantor_read_data(handle, request, 1, &volts);
    Vantor_read_data(handle, request, 2, nullptr);
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{
                                 "Vantor_request_has_data(h1, r1, out)",
                                 "Vantor_read_data(h1, r1, 2, out)",
                                 "Vantor_read_data(h1, r1, 1, out)",
                                 "Vantor_read_data(h1, r1, 2, null)",
                             }));
    EXPECT_EQ(vantor_sim::callLog()[2].status, VANTOR_CHANNEL_OFF);
    Vantor_close(&handle);
}

TEST(CallLogTest, RecordingStopsWhenSwitchedOffAndResetStartsItAfresh) {
    ASSERT_TRUE(vantor_sim::reset(""));
    vantor_sim::setCallLog(false);
    double version = 0.0;
    // Takes no handle, which makes it a call that can be logged without opening the instrument.
    Vantor_check_API_version(&version);
    EXPECT_TRUE(vantor_sim::callLog().empty());
    vantor_sim::setCallLog(true);
    Vantor_check_API_version(&version);
    EXPECT_EQ(vantor_sim::callLog().size(), 1u);
    ASSERT_TRUE(vantor_sim::reset(""));
    EXPECT_TRUE(vantor_sim::callLog().empty());
    // Recording goes on after the reset without another setCallLog.
    Vantor_check_API_version(&version);
    EXPECT_EQ(vantor_sim::callLog().size(), 1u);
}

TEST(CallLogTest, HandlesAreNumberedPerResetAndOldOnesShowAsUnknown) {
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    ScopeHandle first = nullptr;
    Vantor_open(1, &first);
    // Closing nulls the pointer it is given, so a copy is closed.
    ScopeHandle closing = first;
    Vantor_close(&closing);
    ScopeHandle second = nullptr;
    Vantor_open(1, &second);
    // The second handle is h2 although the first is closed: numbers are not reused until a reset.
    Vantor_set_ChX_on(second, 1, true);
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{
                                 "Vantor_open(1, out)",
                                 "Vantor_close(h1)",
                                 "Vantor_open(1, out)",
                                 "Vantor_set_ChX_on(h2, 1, true)",
                             }));
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    ScopeHandle afterReset = nullptr;
    Vantor_open(1, &afterReset);
    // `second` was handed out before the reset, so its old number no longer applies and it shows
    // as h?, just like the foreign pointer below. Neither may be mistaken for h1, the handle just
    // opened.
    Vantor_set_ChX_on(second, 1, true);
    int local = 0;
    Vantor_set_ChX_on(reinterpret_cast<ScopeHandle>(&local), 1, true);
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{
                                 "Vantor_open(1, out)",
                                 "Vantor_set_ChX_on(h?, 1, true)",
                                 "Vantor_set_ChX_on(h?, 1, true)",
                             }));
    Vantor_close(&afterReset);
}

TEST(CallLogTest, ACallBlockedAcrossAResetIsNotRecordedAfterIt) {
    ASSERT_TRUE(vantor_sim::reset("noise=0"));
    // The call that blocks below is a read, so reads must be recorded for it to have any chance of
    // reaching the log.
    vantor_sim::setCallLog(true, true);
    ScopeHandle handle = nullptr;
    Request request = nullptr;
    Vantor_open(1, &handle);
    Vantor_set_ChX_on(handle, 1, true);
    Vantor_set_time_between_samples_in_us(handle, 5000.0);
    Vantor_set_trigger_on(handle, true);
    Vantor_set_trigger_level(handle, 3.0);  // never crossed: the read waits
    // At 5 ms a sample these 19200 samples span 96 s, and the instrument is paced here, so the
    // read does not finish by itself during the test.
    Vantor_request_data(handle, &request, 19200, 1);
    auto read = std::async(std::launch::async, [handle, request] {
        double volts = 0.0;
        return Vantor_read_data(handle, request, 1, &volts);
    });
    // Without this the reset could overtake the read, which would then fail at once on a dead
    // handle without ever having blocked.
    ASSERT_TRUE(waitForBlockedCalls(1));
    ASSERT_TRUE(vantor_sim::reset(""));
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    // The reset wakes the blocked read, and its handle is dead by then.
    EXPECT_EQ(read.get(), VANTOR_NOT_OPEN);
    // The read returned after the log was started afresh; an entry here would belong to the
    // session before the reset.
    EXPECT_TRUE(vantor_sim::callLog().empty());
}

}  // namespace
