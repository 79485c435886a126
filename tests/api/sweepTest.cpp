// Requests and reads: what is accepted, how each input's samples are handed out, and how a
// request ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "simTestSupport.h"

namespace {

// A recognisable non-null value that is never dereferenced here; finding it unchanged after a
// refused request shows that the library did not write to the caller's variable.
Request const kUntouchedRequest = reinterpret_cast<Request>(std::uintptr_t{0x4560});

class SweepTest : public SimTest {
protected:
    // Unpaced sweeps do not make the tests wait for sample times, and the fixed seed makes the
    // noise repeatable.
    void SetUp() override { start("unpaced,seed=5"); }

    Request request(int samples) {
        Request made = nullptr;
        EXPECT_EQ(Vantor_request_data(handle, &made, samples, 1), SUCCESS);
        return made;
    }

    // Tests that care only about the status leave volts out, and the sample goes into a local
    // variable.
    ErrorType read(Request r, int channel, double* volts = nullptr) {
        double ignored = 0.0;
        return Vantor_read_data(handle, r, channel, volts != nullptr ? volts : &ignored);
    }

    // The result starts as false, so a false answer to a failing call shows only that the call did
    // not set it to true.
    bool hasData(Request r, ErrorType expected = SUCCESS) {
        bool result = false;
        EXPECT_EQ(Vantor_request_has_data(handle, r, &result), expected);
        return result;
    }
};

TEST_F(SweepTest, RequestsOutsideWhatTheInstrumentCanDoAreRefused) {
    struct Case {
        const char* what;
        int samples;
        int mode;
        ErrorType expected;
    };
    const Case cases[] = {
        {"no samples", 0, 1, VALUE_ERROR_TOO_SMALL},
        {"negative", -5, 1, VALUE_ERROR_TOO_SMALL},
        {"beyond the buffer", 19201, 1, VALUE_ERROR_TOO_LARGE},
        {"another mode", 100, 2, VALUE_ERROR_OUT_OF_RANGE},
    };
    // With an input on, the sample count or the mode is the only reason left to refuse.
    switchInputsOn({1});
    for (const Case& c : cases) {
        Request r = kUntouchedRequest;
        EXPECT_EQ(Vantor_request_data(handle, &r, c.samples, c.mode), c.expected) << c.what;
        EXPECT_EQ(r, kUntouchedRequest) << c.what;
    }
    // Refused requests are not counted.
    EXPECT_EQ(simState()["requests"], 0);
    // Both ends of the accepted range: 19200 passes where 19201 above is too large.
    for (int samples : {1, 19200}) {
        Request r = nullptr;
        EXPECT_EQ(Vantor_request_data(handle, &r, samples, 1), SUCCESS);
        EXPECT_NE(r, nullptr);
    }
}

TEST_F(SweepTest, ARequestNeedsAnInputOnAndThePowerOn) {
    Request r = kUntouchedRequest;
    // The power is on here, so the missing input alone causes the refusal.
    EXPECT_EQ(Vantor_request_data(handle, &r, 100, 1), VANTOR_CHANNEL_OFF);
    switchInputsOn({2});
    ASSERT_EQ(vantor_sim::command("sleep"), "ok");
    EXPECT_EQ(Vantor_request_data(handle, &r, 100, 1), VANTOR_POWER_OFF);
    EXPECT_EQ(r, kUntouchedRequest);
    ASSERT_EQ(vantor_sim::command("wake"), "ok");
    // Input 2 is not switched on again after waking, so this also shows that the setting outlasts
    // the sleep.
    EXPECT_EQ(Vantor_request_data(handle, &r, 100, 1), SUCCESS);
}

TEST_F(SweepTest, EachInputHasItsOwnCursorAndSamplesDoNotDependOnReadOrder) {
    // Only noise on the inputs: samples depend on nothing but the seed, the sweep and the index.
    switchInputsOn({1, 3});
    // capture reads input 1 and input 3 alternately, one sample of each per round.
    const Traces inTurn = capture(50);
    ASSERT_EQ(inTurn[0].size(), 50u);
    ASSERT_EQ(inTurn[2].size(), 50u);

    // The reset with the same seed makes the next request the first sweep again, so that it draws
    // the same noise as the one above.
    ASSERT_TRUE(vantor_sim::reset("unpaced,seed=5"));
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    switchInputsOn({1, 3});
    Request r = request(50);
    Traces oneAfterTheOther;
    // Input 3 is read to its end before input 1 is touched, the opposite of the alternating order.
    for (int channel : {3, 1}) {
        for (int index = 0; index < 50; ++index) {
            double volts = 0.0;
            ASSERT_EQ(read(r, channel, &volts), SUCCESS);
            oneAfterTheOther[channel - 1].push_back(volts);
        }
    }
    // The comparison is exact and covers all four traces; those of inputs 2 and 4 are empty on
    // both sides.
    EXPECT_EQ(oneAfterTheOther, inTurn);
}

TEST_F(SweepTest, HasDataWhileAnInputThatIsOnHasUnreadSamples) {
    switchInputsOn({1, 2});
    Request r = request(3);
    // An input that exists but is off has a status of its own, while 0 and 5 lie outside inputs 1
    // to 4.
    EXPECT_EQ(read(r, 3), VANTOR_CHANNEL_OFF);
    EXPECT_EQ(read(r, 0), VALUE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(read(r, 5), VALUE_ERROR_OUT_OF_RANGE);
    for (int index = 0; index < 3; ++index) {
        EXPECT_TRUE(hasData(r));
        EXPECT_EQ(read(r, 1), SUCCESS);
    }
    // Input 1 is used up, yet the request as a whole still has data.
    EXPECT_EQ(read(r, 1), NO_DATA_AVAILABLE);
    EXPECT_TRUE(hasData(r)) << "input 2 is still unread";
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(read(r, 2), SUCCESS);
    }
    EXPECT_FALSE(hasData(r));
    EXPECT_EQ(read(r, 2), NO_DATA_AVAILABLE);
    const nlohmann::json state = simState();
    // Three samples from each of two inputs make 6; the refused and empty reads add nothing. The
    // sweep counts as completed without a call that waits for its end.
    EXPECT_EQ(state["samples_read"], 6);
    EXPECT_EQ(state["sweeps_completed"], 1);
}

TEST_F(SweepTest, TheInputsOfASweepAreThoseOnWhenItWasRequested) {
    switchInputsOn({1});
    Request r = request(10);
    // Both switches change after the request, so the reads below must follow the old setting:
    // input 1 on, input 2 off.
    ASSERT_EQ(Vantor_set_ChX_on(handle, 2, true), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, false), SUCCESS);
    EXPECT_EQ(read(r, 2), VANTOR_CHANNEL_OFF);
    EXPECT_EQ(read(r, 1), SUCCESS);
    // A fresh request takes up the new switches, which swaps the two inputs' roles.
    const Traces next = capture(10);
    EXPECT_TRUE(next[0].empty());
    EXPECT_EQ(next[1].size(), 10u);
}

TEST_F(SweepTest, ANewRequestStopsTheOneBefore) {
    switchInputsOn({1});
    Request first = request(10);
    Request second = request(10);
    EXPECT_NE(first, second);
    EXPECT_EQ(read(first, 1), INTERRUPT_STOPPED);
    EXPECT_FALSE(hasData(first, INTERRUPT_STOPPED));
    EXPECT_EQ(read(second, 1), SUCCESS);
    // The stopped request still counts as active until it is released.
    EXPECT_EQ(simState()["active_requests"], 2);
    EXPECT_EQ(Vantor_release_request(handle, &first), SUCCESS);
    EXPECT_EQ(simState()["active_requests"], 1);
}

TEST_F(SweepTest, AReleasedOrUnknownRequestIsInvalid) {
    switchInputsOn({1});
    Request r = request(10);
    // Release sets the caller's variable to null, so a copy is needed to try the old value again.
    Request copy = r;
    EXPECT_EQ(Vantor_release_request(handle, &r), SUCCESS);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(read(copy, 1), INVALID_REQUEST);
    EXPECT_FALSE(hasData(copy, INVALID_REQUEST));
    EXPECT_EQ(Vantor_stop_request(handle, copy), INVALID_REQUEST);
    EXPECT_EQ(Vantor_wait_for_request_finish(handle, copy), INVALID_REQUEST);
    EXPECT_EQ(Vantor_release_request(handle, &copy), INVALID_REQUEST);
    // Even a release that is refused clears the variable it was given.
    EXPECT_EQ(copy, nullptr);

    // The address of a local variable is neither null nor a value the library handed out, so it
    // has to be recognised as unknown.
    int local = 0;
    Request foreign = reinterpret_cast<Request>(&local);
    EXPECT_EQ(read(foreign, 1), INVALID_REQUEST);
    EXPECT_EQ(read(nullptr, 1), INVALID_REQUEST);
    EXPECT_FALSE(hasData(nullptr, INVALID_REQUEST));

    Request beforeReopen = request(10);
    ASSERT_EQ(Vantor_close(&handle), SUCCESS);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    // The old request is tried with the new session's handle, so the handle is valid and only the
    // request is not.
    EXPECT_EQ(read(beforeReopen, 1), INVALID_REQUEST) << "requests die with their session";
}

TEST_F(SweepTest, AStoppedRequestStaysStoppedUntilReleased) {
    switchInputsOn({1});
    Request r = request(10);
    ASSERT_EQ(read(r, 1), SUCCESS);
    EXPECT_EQ(Vantor_stop_request(handle, r), SUCCESS);
    EXPECT_EQ(Vantor_stop_request(handle, r), SUCCESS) << "stopping twice is harmless";
    EXPECT_EQ(read(r, 1), INTERRUPT_STOPPED);
    EXPECT_FALSE(hasData(r, INTERRUPT_STOPPED));
    // The wait returns the stop as its status and does not report a finished sweep.
    EXPECT_EQ(Vantor_wait_for_request_finish(handle, r), INTERRUPT_STOPPED);
    EXPECT_EQ(Vantor_release_request(handle, &r), SUCCESS);
    EXPECT_EQ(simState()["active_requests"], 0);
}

TEST_F(SweepTest, TheApplicationsLoopReadsEveryInputThatIsOn) {
    switchInputsOn({2, 4});
    for (int sweep = 1; sweep <= 3; ++sweep) {
        Request r = request(700);
        const AppSweep read = readLikeTheApp(handle, r);
        EXPECT_EQ(read.ending, SUCCESS);
        // readLikeTheApp takes the request by reference, so its release shows in the test's own
        // variable.
        EXPECT_EQ(r, nullptr);
        EXPECT_TRUE(read.traces[0].empty());
        EXPECT_EQ(read.traces[1].size(), 700u);
        EXPECT_TRUE(read.traces[2].empty());
        EXPECT_EQ(read.traces[3].size(), 700u);
    }
    const nlohmann::json state = simState();
    EXPECT_EQ(state["requests"], 3);
    EXPECT_EQ(state["sweeps_completed"], 3);
    // Three sweeps of 700 samples from two inputs make 4200.
    EXPECT_EQ(state["samples_read"], 3 * 2 * 700);
    EXPECT_EQ(state["active_requests"], 0);
}

TEST_F(SweepTest, PowerLossEndsTheApplicationsLoop) {
    switchInputsOn({1});
    Request r = request(100);
    ASSERT_EQ(read(r, 1), SUCCESS);
    ASSERT_EQ(vantor_sim::command("short"), "ok");
    EXPECT_EQ(read(r, 1), VANTOR_POWER_OFF) << "captured samples are lost with the power";
    // The loop must end with the loss and still release the request, although the power is already
    // gone.
    const AppSweep rest = readLikeTheApp(handle, r);
    EXPECT_EQ(rest.ending, VANTOR_POWER_OFF);
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(vantor_sim::command("wake"), "ok");
    // After waking, the same handle and input setting serve a new sweep without reopening.
    EXPECT_EQ(capture(100)[0].size(), 100u);
}

// A caller learns that its sweep is gone from whichever call meets the loss first: between two
// samples that is has_data, after the last one the wait for the end. Both answer with the loss,
// and keep answering so once the instrument is back.
struct Loss {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    const char* command;
    // The command that brings the instrument back after the loss.
    const char* comeBack;
    ErrorType status;
};

// Lets a failure message name the loss instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Loss& loss) {
    return out << loss.name;
}

enum class LossMoment { BetweenSamples, AfterTheLastSample };

const char* nameOf(LossMoment moment) {
    return moment == LossMoment::BetweenSamples ? "BetweenSamples" : "AfterTheLastSample";
}

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// show a number.
void PrintTo(LossMoment moment, std::ostream* out) {
    *out << nameOf(moment);
}

class LostSweepTest : public SimTest, public ::testing::WithParamInterface<std::tuple<Loss, LossMoment>> {};

TEST_P(LostSweepTest, HasDataAndTheWaitForTheEndReportTheLoss) {
    const auto& [loss, moment] = GetParam();
    start("unpaced");
    switchInputsOn({1, 2});
    Request r = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &r, 10, 1), SUCCESS);
    // Reading 4 of 10 samples leaves 6 unread on each input; reading all 10 leaves only the wait
    // for the end.
    const int read = moment == LossMoment::BetweenSamples ? 4 : 10;
    for (int index = 0; index < read; ++index) {
        double volts = 0.0;
        ASSERT_EQ(Vantor_read_data(handle, r, 1, &volts), SUCCESS);
        ASSERT_EQ(Vantor_read_data(handle, r, 2, &volts), SUCCESS);
    }
    bool hasData = moment == LossMoment::BetweenSamples;
    ASSERT_EQ(Vantor_request_has_data(handle, r, &hasData), SUCCESS);
    // Confirms the starting point before the loss: data is left in the first case and none in the
    // second.
    ASSERT_EQ(hasData, moment == LossMoment::BetweenSamples);

    ASSERT_EQ(vantor_sim::command(loss.command), "ok");
    // The first pass asks during the loss and the second after the return. The command to come
    // back is sent in both passes, so it must also answer ok when the instrument is already back.
    for (const char* when : {"lost", "back"}) {
        SCOPED_TRACE(when);
        // Set to true before each question, so that false afterwards proves the failing call wrote
        // it.
        hasData = true;
        EXPECT_EQ(Vantor_request_has_data(handle, r, &hasData), loss.status);
        EXPECT_FALSE(hasData);
        EXPECT_EQ(Vantor_wait_for_request_finish(handle, r), loss.status);
        ASSERT_EQ(vantor_sim::command(loss.comeBack), "ok");
    }
}

const Loss kLosses[] = {
    {"Unplug", "unplug", "plug", COMM_ERROR},         {"CommError", "comm-error", "plug", COMM_ERROR},
    {"ReplugAtOnce", "replug 0", "plug", COMM_ERROR}, {"Sleep", "sleep", "wake", VANTOR_POWER_OFF},
    {"Short", "short", "wake", VANTOR_POWER_OFF},
};

// Five losses at two moments make ten tests, with names such as SleepBetweenSamples.
INSTANTIATE_TEST_SUITE_P(Losses, LostSweepTest,
                         ::testing::Combine(::testing::ValuesIn(kLosses),
                                            ::testing::Values(LossMoment::BetweenSamples,
                                                              LossMoment::AfterTheLastSample)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    nameOf(std::get<1>(info.param));
                         });

TEST(PacedSweepTest, ReadsWaitForTheClockAndFinishWhenTheLastSampleIsTaken) {
    // 100 samples 1 ms apart at speed 10: 10 ms of real time.
    ASSERT_TRUE(vantor_sim::reset("speed=10,noise=0"));
    // This test has no fixture, so it opens its own handle and closes it at the end.
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 1000.0), SUCCESS);
    Request r = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &r, 100, 1), SUCCESS);
    // Nothing has been read yet, so this wait ends when the samples are captured, not when they
    // are taken out. The request stays usable and is read in full below.
    EXPECT_EQ(Vantor_wait_for_request_finish(handle, r), SUCCESS);
    const AppSweep sweep = readLikeTheApp(handle, r);
    EXPECT_EQ(sweep.ending, SUCCESS);
    EXPECT_EQ(sweep.traces[0].size(), 100u);
    Vantor_close(&handle);
}

}  // namespace
