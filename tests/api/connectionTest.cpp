// Opening, closing and losing the instrument, and what calls on dead handles answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "simTestSupport.h"

namespace {

// An even value can never be one of the library's handles: failed opens must leave it alone.
ScopeHandle const kUntouched = reinterpret_cast<ScopeHandle>(std::uintptr_t{0x1230});

using ConnectionTest = SimTest;

TEST_F(ConnectionTest, OpensOnceAndRefusesASecondOpenWithoutTouchingItsHandle) {
    start("unpaced");
    EXPECT_NE(handle, nullptr);
    // Preset to a recognisable value, so that a write by the failing open, even of null, would
    // show.
    ScopeHandle second = kUntouched;
    EXPECT_EQ(Vantor_open(1, &second), UNKNOWN_ERROR);
    EXPECT_EQ(second, kUntouched);
    EXPECT_TRUE(simState()["open"].get<bool>());
}

TEST_F(ConnectionTest, OpenFailsWithoutWritingTheHandle) {
    struct Case {
        const char* options;
        int device;
        ErrorType expected;
    };
    const Case cases[] = {
        {"absent", 1, COMM_ERROR},           {"", 2, VALUE_ERROR_OUT_OF_RANGE},
        {"", 0, VALUE_ERROR_OUT_OF_RANGE},   {"fw=0.95", 1, FW_API_INCOMPATIBLE},
        {"fw=2.00", 1, FW_API_INCOMPATIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " device " + std::to_string(c.device));
        // Each case starts from its own reset, so neither the options nor an open instrument carry
        // over from the case before.
        ASSERT_TRUE(vantor_sim::reset(c.options));
        ScopeHandle attempt = kUntouched;
        EXPECT_EQ(Vantor_open(c.device, &attempt), c.expected);
        EXPECT_EQ(attempt, kUntouched);
        EXPECT_FALSE(simState()["open"].get<bool>());
    }
    // The options of the last case, fw=2.00, are still in force, yet the answer is not
    // FW_API_INCOMPATIBLE: the null pointer is reported first.
    EXPECT_EQ(Vantor_open(1, nullptr), UNKNOWN_ERROR);
}

TEST_F(ConnectionTest, OpensWithFirmwareOfTheSameMajorVersion) {
    // Together with the refused 0.95 and 2.00 this pins the rule to the major version: 1.07 may
    // differ in its minor part.
    start("fw=1.07");
    EXPECT_NE(handle, nullptr);
}

TEST_F(ConnectionTest, CloseAndCleanAlwaysNullTheHandle) {
    using Closer = ErrorType (*)(ScopeHandle*);
    for (Closer closer : {&Vantor_close, &Vantor_clean}) {
        SCOPED_TRACE(closer == &Vantor_close ? "close" : "clean");
        // Each round needs a freshly opened instrument, because the round before has closed it.
        start("unpaced");
        // The closer nulls only the variable it is given. The copy keeps the old value and stands
        // for a second owner that has not noticed the close.
        ScopeHandle copy = handle;
        EXPECT_EQ(closer(&handle), SUCCESS);
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(simState()["open"].get<bool>());

        // The status reports that nothing was closed, but the variable is nulled even so, and
        // likewise for the foreign pointer below.
        EXPECT_EQ(closer(&copy), VANTOR_NOT_OPEN);  // already closed
        EXPECT_EQ(copy, nullptr);
        int local = 0;
        ScopeHandle foreign = reinterpret_cast<ScopeHandle>(&local);
        EXPECT_EQ(closer(&foreign), VANTOR_NOT_OPEN);
        EXPECT_EQ(foreign, nullptr);
        ScopeHandle none = nullptr;
        EXPECT_EQ(closer(&none), VANTOR_NOT_OPEN);
        // With no variable to null, this is an error of its own and not VANTOR_NOT_OPEN.
        EXPECT_EQ(closer(nullptr), UNKNOWN_ERROR);
    }
}

// One call of each kind that takes a handle; none may touch the instrument on a dead one.
struct HandleCall {
    const char* name;
    std::function<ErrorType(ScopeHandle)> call;
};

// The other arguments are in range, so that the handle is what decides the status. Where a request
// is needed it is null, which also checks that a dead handle is reported before an invalid
// request. Outputs go to locals that nobody looks at; calls whose output matters on failure are
// checked in expectEveryCallFails.
const HandleCall kHandleCalls[] = {
    {"set_ChX_on", [](ScopeHandle h) { return Vantor_set_ChX_on(h, 1, true); }},
    {"get_ChX_on",
     [](ScopeHandle h) {
         bool on = false;
         return Vantor_get_ChX_on(h, 1, &on);
     }},
    {"get_num_channels_on",
     [](ScopeHandle h) {
         int count = 0;
         return Vantor_get_num_channels_on(h, &count);
     }},
    {"set_trigger_level", [](ScopeHandle h) { return Vantor_set_trigger_level(h, 0.5); }},
    {"get_time_between_samples",
     [](ScopeHandle h) {
         double interval = 0.0;
         return Vantor_get_time_between_samples_in_us(h, &interval);
     }},
    {"set_AX_frequency", [](ScopeHandle h) { return Vantor_set_AX_frequency_in_hz(h, 1, 50.0); }},
    {"set_P1_P2_duty", [](ScopeHandle h) { return Vantor_set_P1_P2_duty_percentages(h, 10.0, 20.0); }},
    {"request_data",
     [](ScopeHandle h) {
         Request request = nullptr;
         return Vantor_request_data(h, &request, 100, 1);
     }},
    {"read_data",
     [](ScopeHandle h) {
         double volts = 0.0;
         return Vantor_read_data(h, nullptr, 1, &volts);
     }},
    {"stop_request", [](ScopeHandle h) { return Vantor_stop_request(h, nullptr); }},
    {"wait_for_request_finish", [](ScopeHandle h) { return Vantor_wait_for_request_finish(h, nullptr); }},
    {"get_power_usage",
     [](ScopeHandle h) {
         double watts = 0.0;
         return Vantor_get_power_usage(h, &watts);
     }},
};

// The expected status tells two kinds of dead handle apart: VANTOR_NOT_OPEN for one that is
// closed, foreign or from before a reset, COMM_ERROR for one whose instrument was lost and which
// has not been closed yet.
void expectEveryCallFails(ScopeHandle dead, ErrorType expected) {
    for (const HandleCall& c : kHandleCalls) {
        EXPECT_EQ(c.call(dead), expected) << c.name;
    }
    // Preset to the opposite of the expected answer. These two calls must write their output even
    // when they fail, so a caller that ignores the status still sees no power and no data.
    PowerState state = POWER_ON;
    EXPECT_EQ(Vantor_get_power_state(dead, &state), expected);
    EXPECT_EQ(state, NOT_CONNECTED);
    bool hasData = true;
    EXPECT_EQ(Vantor_request_has_data(dead, nullptr, &hasData), expected);
    EXPECT_FALSE(hasData);
}

TEST_F(ConnectionTest, DeadHandlesAnswerNotOpen) {
    start("unpaced");
    // Two copies are needed: `closing` is nulled by the close, while `closed` keeps the value that
    // the handle had.
    ScopeHandle closed = handle;
    ScopeHandle closing = handle;
    ASSERT_EQ(Vantor_close(&closing), SUCCESS);
    int local = 0;
    const std::pair<const char*, ScopeHandle> deadHandles[] = {
        {"null", nullptr},
        {"closed", closed},
        {"foreign", reinterpret_cast<ScopeHandle>(&local)},
        {"odd foreign", reinterpret_cast<ScopeHandle>(std::uintptr_t{0x7fff0001})},
    };
    // Opened again before the loop, so that the dead handles fail on their own account and not
    // merely because no instrument is open.
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    for (const auto& [kind, dead] : deadHandles) {
        SCOPED_TRACE(kind);
        // The foreign values must be refused without being followed: the odd one, 0x7fff0001, need
        // not point to memory of this process. It is odd because the library's own handles are
        // never even.
        expectEveryCallFails(dead, VANTOR_NOT_OPEN);
    }
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS) << "the open handle is unharmed";
}

TEST_F(ConnectionTest, ResetKillsEveryHandleHandedOutBefore) {
    start("unpaced");
    ScopeHandle before = handle;
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    // No instrument is open at this point; after the next open the old handle is tried again, so a
    // new session must not bring it back to life.
    expectEveryCallFails(before, VANTOR_NOT_OPEN);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    EXPECT_EQ(Vantor_set_ChX_on(before, 1, true), VANTOR_NOT_OPEN);
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
}

// Compared for exact equality, which works because each of these numbers has an exact binary form.
// A setting added to one of these sections of the state has to be added here too.
const nlohmann::json kPowerOnDefaults = nlohmann::json::parse(R"({
    "interval_us": 1250.0,
    "channels": [{"on": false, "gain": 1.0, "level": 0.0}, {"on": false, "gain": 1.0, "level": 0.0},
                 {"on": false, "gain": 1.0, "level": 0.0}, {"on": false, "gain": 1.0, "level": 0.0}],
    "trigger": {"on": false, "source": 1, "edge": "rising", "level": 0.0, "delay_us": 0.0},
    "analog": [{"on": false, "freq": 1.0, "amp": 1.0, "wave": "sine", "unipolar": true},
               {"on": false, "freq": 1.0, "amp": 1.0, "wave": "sine", "unipolar": true}],
    "pulse": [{"on": false, "freq": 1.0, "duty": 50.0}, {"on": false, "freq": 1.0, "duty": 50.0}]
})");

// Leaves out the parts that change for other reasons, such as the link, the power and the sweep.
// The state is const, so each key must exist: operator[] on a const nlohmann object does not
// insert a missing one.
nlohmann::json settingsPart(const nlohmann::json& state) {
    nlohmann::json part;
    for (const char* key : {"interval_us", "channels", "trigger", "analog", "pulse"}) {
        part[key] = state[key];
    }
    return part;
}

TEST_F(ConnectionTest, OpeningRestoresThePowerOnDefaults) {
    start("unpaced");
    EXPECT_EQ(settingsPart(simState()), kPowerOnDefaults);
    // From here to the duty percentages every field of kPowerOnDefaults is moved away from its
    // default, so that one which survived the reopening would show up in the comparison.
    for (int n = 1; n <= 4; ++n) {
        ASSERT_EQ(Vantor_set_ChX_on(handle, n, true), SUCCESS);
        ASSERT_EQ(Vantor_set_ChX_gain(handle, n, 5.0), SUCCESS);
        ASSERT_EQ(Vantor_set_ChX_level(handle, n, -1.0), SUCCESS);
    }
    ASSERT_EQ(Vantor_set_trigger_on(handle, true), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_source(handle, 3), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_edge(handle, FALLING_EDGE), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_level(handle, 1.5), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_delay_us(handle, 300.0), SUCCESS);
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 10.0), SUCCESS);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(Vantor_set_AX_on(handle, n, true), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, n, 440.0), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_amplitude(handle, n, 2.0), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_wave_type(handle, n, TRIANGLE_WAVE), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_unipolar(handle, n, false), SUCCESS);
        ASSERT_EQ(Vantor_set_PX_on(handle, n, true), SUCCESS);
    }
    ASSERT_EQ(Vantor_set_P1_P2_frequencies_in_hz(handle, 100.0, 200.0), SUCCESS);
    ASSERT_EQ(Vantor_set_P1_P2_duty_percentages(handle, 10.0, 90.0), SUCCESS);
    // Guards against an empty success: had the setters changed nothing, the comparison after
    // reopening would prove nothing.
    ASSERT_NE(settingsPart(simState()), kPowerOnDefaults);

    ASSERT_EQ(Vantor_close(&handle), SUCCESS);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    EXPECT_EQ(settingsPart(simState()), kPowerOnDefaults);
    // Each variable starts with a value that the getter must not return, so a getter that succeeds
    // without writing is caught.
    bool triggerOn = true;
    int count = -1;
    double interval = 0.0;
    EXPECT_EQ(Vantor_get_trigger_on(handle, &triggerOn), SUCCESS);
    EXPECT_FALSE(triggerOn);
    EXPECT_EQ(Vantor_get_num_channels_on(handle, &count), SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Vantor_get_time_between_samples_in_us(handle, &interval), SUCCESS);
    EXPECT_EQ(interval, 1250.0);
}

// SimTest is already a fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second ::testing::Test base.
class LosingTheInstrumentTest : public SimTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LosingTheInstrumentTest, OldHandleFailsWithCommErrorUntilClosedAndPlugGivesANewOne) {
    start("unpaced");
    // Opening again overwrites `handle`, so the old value is kept here to be tried later.
    ScopeHandle lost = handle;
    ASSERT_EQ(vantor_sim::command(GetParam()), "ok");
    EXPECT_FALSE(simState()["attached"].get<bool>());
    expectEveryCallFails(lost, COMM_ERROR);
    ScopeHandle attempt = kUntouched;
    EXPECT_EQ(Vantor_open(1, &attempt), COMM_ERROR);
    EXPECT_EQ(attempt, kUntouched);

    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    // The old handle is still unclosed, so the new one must have another value, or calls on the
    // two could not be told apart.
    EXPECT_NE(handle, lost);
    EXPECT_EQ(Vantor_set_ChX_on(lost, 1, true), COMM_ERROR) << "the old handle stays dead";
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);

    // Closed through a copy, so that `lost` keeps its value for the call two checks below, where
    // the status changes from COMM_ERROR to VANTOR_NOT_OPEN.
    ScopeHandle closing = lost;
    EXPECT_EQ(Vantor_close(&closing), COMM_ERROR) << "the instrument it named could not be told";
    EXPECT_EQ(closing, nullptr);
    EXPECT_EQ(Vantor_set_ChX_on(lost, 1, true), VANTOR_NOT_OPEN) << "once closed, it is just a closed handle";
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, false), SUCCESS) << "closing the old handle spared the new one";
}

TEST_P(LosingTheInstrumentTest, CleanForgetsALostHandleQuietly) {
    start("unpaced");
    ScopeHandle lost = handle;
    ASSERT_EQ(vantor_sim::command(GetParam()), "ok");
    // Unlike Vantor_close, which answers COMM_ERROR for a lost handle, this succeeds. Both forget
    // the handle, so later calls on it answer VANTOR_NOT_OPEN.
    EXPECT_EQ(Vantor_clean(&handle), SUCCESS);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Vantor_set_ChX_on(lost, 1, true), VANTOR_NOT_OPEN);
}

// A loss shorter than any call the host makes: the handle dies as on unplug, yet the
// instrument is back, powered up afresh, before anything can see it absent.
TEST_F(ConnectionTest, ReplugAtOnceKillsTheHandleAndLeavesTheInstrumentReadyToOpen) {
    // Started asleep on purpose: the power state "on" further down can then only come from a fresh
    // power-up.
    start("unpaced,asleep");
    ScopeHandle lost = handle;
    ASSERT_EQ(vantor_sim::command("replug 0"), "ok");
    const nlohmann::json state = simState();
    EXPECT_EQ(state["link"], "attached");
    EXPECT_EQ(state["power"], "on");
    EXPECT_FALSE(state["open"].get<bool>());
    // The link is attached again by now, so these failures come from the handle itself and not
    // from an absent instrument.
    expectEveryCallFails(lost, COMM_ERROR);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    EXPECT_NE(handle, lost);
    EXPECT_EQ(Vantor_set_ChX_on(lost, 1, true), COMM_ERROR) << "the old handle stays dead";
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
}

// Virtual seconds: at speed 1000 the instrument is back 50 ms after the command, and never
// before.
TEST_F(ConnectionTest, ReplugAfterADelayComesBackByItselfNoSooner) {
    start("unpaced,speed=1000");
    ScopeHandle lost = handle;
    // Taken before the command is sent, so the time measured below can only be longer than the
    // real absence, and the check for at least 50 ms cannot fail merely through a slow machine.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(vantor_sim::command("replug 50"), "ok");
    expectEveryCallFails(lost, COMM_ERROR);
    const auto deadline = sent + std::chrono::seconds(10);
    ErrorType status = COMM_ERROR;
    // COMM_ERROR means the instrument is still away. Any other status ends the loop at once and is
    // judged by the assertion after it, as is running out of time.
    while ((status = Vantor_open(1, &handle)) == COMM_ERROR && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(status, SUCCESS) << "not back after 10 s";
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(50));
    EXPECT_EQ(simState()["power"], "on");
}

// Whatever is done by hand before the replug is due wins: plug brings the instrument back at
// once, unplug keeps it away for good.
TEST_F(ConnectionTest, PlugOrUnplugBeforeTheReplugIsDueTakesItsPlace) {
    start("unpaced");
    // An hour of virtual time, so that the instrument can only come back through the plug below.
    ASSERT_EQ(vantor_sim::command("replug 3600"), "ok");
    EXPECT_EQ(simState()["link"], "absent");
    EXPECT_EQ(Vantor_open(1, &handle), COMM_ERROR);
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);

    // At speed 1e6 a replug of one second is due after 1 us; nothing settles the link between
    // the two commands, so the unplug always comes first.
    start("unpaced,speed=1000000");
    ASSERT_EQ(vantor_sim::command("replug 1"), "ok");
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    // 5 ms is far more than the 1 μs the replug would take, so a replug still pending after the
    // unplug would have shown itself by then.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    std::this_thread::sleep_until(due);
    EXPECT_EQ(simState()["link"], "absent");
    ScopeHandle attempt = kUntouched;
    // The state already says absent; opening checks that the replug does not take effect on that
    // path either.
    EXPECT_EQ(Vantor_open(1, &attempt), COMM_ERROR);
}

INSTANTIATE_TEST_SUITE_P(UnplugAndBusDrop, LosingTheInstrumentTest, ::testing::Values("unplug", "comm-error"),
                         [](const auto& info) {
                             // Test names may not contain a hyphen, so "comm-error" cannot serve
                             // as its own name. The first letter is enough to tell the two
                             // commands apart; a third one would need its own branch.
                             return std::string(info.param[0] == 'u' ? "Unplug" : "CommError");
                         });

}  // namespace
