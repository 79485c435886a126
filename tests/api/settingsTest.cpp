// Setters store what they are given, clamp what lies outside the instrument's range and say
// so; getters return what was set; bad addresses and null result pointers change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "cCaller.h"
#include "simTestSupport.h"

namespace {

using nlohmann::json;

// NaN compares false with every bound, so it is neither too small nor too large. The cases that
// pass it expect the plain out-of-range status and the old value kept, not a clamp to either end.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One setter call with the status and the stored value it must lead to. The call counts inputs and
// outputs from 1, the state from 0: the gain of input 2 is found at /channels/1/gain.
struct SetterCase {
    const char* name;
    // Takes the handle as an argument because the table is built before any test has opened the
    // instrument.
    std::function<ErrorType(ScopeHandle)> set;
    ErrorType expected;
    const char* where;  ///< JSON pointer into the state
    // The value expected after the call: the one given, the bound it was clamped to, or, for a
    // refused call, the value that was there already.
    json stored;
};

// GoogleTest prints a failing parameter through this operator. It has to stay in the namespace of
// SetterCase, where argument-dependent lookup finds it; otherwise the report shows the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const SetterCase& c) {
    return out << c.name;
}

// SimTest brings the instrument and its handle, WithParamInterface the case, so one test body
// serves the whole table.
class SetterTest : public SimTest, public ::testing::WithParamInterface<SetterCase> {};

// Compares the complete state before and after one call, so a setter that also disturbs a
// neighbouring input or another setting fails although its own field is right.
TEST_P(SetterTest, StoresClampsAndReports) {
    start("unpaced");
    const SetterCase& c = GetParam();
    const json before = simState();
    EXPECT_EQ(c.set(handle), c.expected);
    // Not const, because the checked field is put back to its old value below.
    json after = simState();
    // A path that the state does not have yields null here, which equals none of the stored
    // values, so a mistyped pointer fails instead of passing unnoticed.
    EXPECT_EQ(after[json::json_pointer(c.where)], c.stored);
    // Nothing else moved.
    after[json::json_pointer(c.where)] = before[json::json_pointer(c.where)];
    // With the one expected difference undone, both reports must be equal. Cases that point at the
    // whole of /pulse exempt both outputs from this comparison, and spell out both in the stored
    // value instead.
    EXPECT_EQ(after, before);
}

// The bounds themselves are accepted: a delay of 2.0e6 succeeds, 3.0e6 is clamped to it. A
// two-value setter clamps each value by itself but has one status: 0.5 and 3e4 Hz become 1 and
// 25000, and the answer is that of the first, too small. A NaN in either value stores neither, so
// the duty of 30 given beside it is dropped. Unknown enum values go through helpers that take a
// plain int, as C++ does not convert one to an enum by itself. For an address that does not exist,
// the path watches an existing neighbour.
const SetterCase kSetterCases[] = {
    {"GainInRange", [](ScopeHandle h) { return Vantor_set_ChX_gain(h, 2, 5.0); }, SUCCESS, "/channels/1/gain",
     5.0},
    {"GainTooSmall", [](ScopeHandle h) { return Vantor_set_ChX_gain(h, 1, 0.5); }, VALUE_ERROR_TOO_SMALL,
     "/channels/0/gain", 1.0},
    {"GainTooLarge", [](ScopeHandle h) { return Vantor_set_ChX_gain(h, 4, 50.0); }, VALUE_ERROR_TOO_LARGE,
     "/channels/3/gain", 20.0},
    {"GainNaN", [](ScopeHandle h) { return Vantor_set_ChX_gain(h, 1, kNaN); }, VALUE_ERROR_OUT_OF_RANGE,
     "/channels/0/gain", 1.0},
    {"LevelInRange", [](ScopeHandle h) { return Vantor_set_ChX_level(h, 3, -9.5); }, SUCCESS,
     "/channels/2/level", -9.5},
    {"LevelTooSmall", [](ScopeHandle h) { return Vantor_set_ChX_level(h, 3, -30.0); }, VALUE_ERROR_TOO_SMALL,
     "/channels/2/level", -12.0},
    {"LevelTooLarge", [](ScopeHandle h) { return Vantor_set_ChX_level(h, 1, 12.5); }, VALUE_ERROR_TOO_LARGE,
     "/channels/0/level", 12.0},
    {"TriggerSourceTooSmall", [](ScopeHandle h) { return Vantor_set_trigger_source(h, 0); },
     VALUE_ERROR_TOO_SMALL, "/trigger/source", 1},
    {"TriggerSourceTooLarge", [](ScopeHandle h) { return Vantor_set_trigger_source(h, 9); },
     VALUE_ERROR_TOO_LARGE, "/trigger/source", 4},
    {"TriggerEdgeFalling", [](ScopeHandle h) { return Vantor_set_trigger_edge(h, FALLING_EDGE); }, SUCCESS,
     "/trigger/edge", "falling"},
    {"TriggerEdgeUnknown", [](ScopeHandle h) { return setTriggerEdgeFromC(h, 7); }, VALUE_ERROR_OUT_OF_RANGE,
     "/trigger/edge", "rising"},
    {"TriggerLevelTooLarge", [](ScopeHandle h) { return Vantor_set_trigger_level(h, 20.0); },
     VALUE_ERROR_TOO_LARGE, "/trigger/level", 12.0},
    {"TriggerDelayInRange", [](ScopeHandle h) { return Vantor_set_trigger_delay_us(h, 2.0e6); }, SUCCESS,
     "/trigger/delay_us", 2.0e6},
    {"TriggerDelayNegative", [](ScopeHandle h) { return Vantor_set_trigger_delay_us(h, -1.0); },
     VALUE_ERROR_TOO_SMALL, "/trigger/delay_us", 0.0},
    {"TriggerDelayTooLarge", [](ScopeHandle h) { return Vantor_set_trigger_delay_us(h, 3.0e6); },
     VALUE_ERROR_TOO_LARGE, "/trigger/delay_us", 2.0e6},
    {"IntervalFastest", [](ScopeHandle h) { return Vantor_set_time_between_samples_in_us(h, 0.25); }, SUCCESS,
     "/interval_us", 0.25},
    {"IntervalTooSmall", [](ScopeHandle h) { return Vantor_set_time_between_samples_in_us(h, 0.1); },
     VALUE_ERROR_TOO_SMALL, "/interval_us", 0.25},
    {"IntervalTooLarge", [](ScopeHandle h) { return Vantor_set_time_between_samples_in_us(h, 6000.0); },
     VALUE_ERROR_TOO_LARGE, "/interval_us", 5000.0},
    {"AnalogFrequencyInRange", [](ScopeHandle h) { return Vantor_set_AX_frequency_in_hz(h, 2, 25000.0); },
     SUCCESS, "/analog/1/freq", 25000.0},
    {"AnalogFrequencyTooSmall", [](ScopeHandle h) { return Vantor_set_AX_frequency_in_hz(h, 1, 0.05); },
     VALUE_ERROR_TOO_SMALL, "/analog/0/freq", 0.1},
    {"AnalogFrequencyTooLarge", [](ScopeHandle h) { return Vantor_set_AX_frequency_in_hz(h, 1, 1e6); },
     VALUE_ERROR_TOO_LARGE, "/analog/0/freq", 25000.0},
    {"AmplitudeTooSmall", [](ScopeHandle h) { return Vantor_set_AX_amplitude(h, 1, 0.2); },
     VALUE_ERROR_TOO_SMALL, "/analog/0/amp", 0.5},
    {"AmplitudeTooLarge", [](ScopeHandle h) { return Vantor_set_AX_amplitude(h, 2, 5.0); },
     VALUE_ERROR_TOO_LARGE, "/analog/1/amp", 4.75},
    {"WaveTriangle", [](ScopeHandle h) { return Vantor_set_AX_wave_type(h, 2, TRIANGLE_WAVE); }, SUCCESS,
     "/analog/1/wave", "triangle"},
    {"WaveUnknown", [](ScopeHandle h) { return setWaveTypeFromC(h, 1, 5); }, VALUE_ERROR_OUT_OF_RANGE,
     "/analog/0/wave", "sine"},
    {"Bipolar", [](ScopeHandle h) { return Vantor_set_AX_unipolar(h, 1, false); }, SUCCESS,
     "/analog/0/unipolar", false},
    {"PulseFrequencies", [](ScopeHandle h) { return Vantor_set_P1_P2_frequencies_in_hz(h, 1.0, 25000.0); },
     SUCCESS, "/pulse",
     json::parse(R"([{"on":false,"freq":1.0,"duty":50.0},{"on":false,"freq":25000.0,"duty":50.0}])")},
    {"PulseFrequenciesBothOutside",
     [](ScopeHandle h) { return Vantor_set_P1_P2_frequencies_in_hz(h, 0.5, 3e4); }, VALUE_ERROR_TOO_SMALL,
     "/pulse",
     json::parse(R"([{"on":false,"freq":1.0,"duty":50.0},{"on":false,"freq":25000.0,"duty":50.0}])")},
    {"PulseFrequencySecondTooLarge",
     [](ScopeHandle h) { return Vantor_set_P1_P2_frequencies_in_hz(h, 10.0, 3e4); }, VALUE_ERROR_TOO_LARGE,
     "/pulse",
     json::parse(R"([{"on":false,"freq":10.0,"duty":50.0},{"on":false,"freq":25000.0,"duty":50.0}])")},
    {"PulseDuties", [](ScopeHandle h) { return Vantor_set_P1_P2_duty_percentages(h, 0.0, 100.0); }, SUCCESS,
     "/pulse", json::parse(R"([{"on":false,"freq":1.0,"duty":0.0},{"on":false,"freq":1.0,"duty":100.0}])")},
    {"PulseDutiesOutside", [](ScopeHandle h) { return Vantor_set_P1_P2_duty_percentages(h, 30.0, 150.0); },
     VALUE_ERROR_TOO_LARGE, "/pulse",
     json::parse(R"([{"on":false,"freq":1.0,"duty":30.0},{"on":false,"freq":1.0,"duty":100.0}])")},
    {"PulseDutyNaN", [](ScopeHandle h) { return Vantor_set_P1_P2_duty_percentages(h, 30.0, kNaN); },
     VALUE_ERROR_OUT_OF_RANGE, "/pulse",
     json::parse(R"([{"on":false,"freq":1.0,"duty":50.0},{"on":false,"freq":1.0,"duty":50.0}])")},
    {"InputZero", [](ScopeHandle h) { return Vantor_set_ChX_on(h, 0, true); }, VALUE_ERROR_OUT_OF_RANGE,
     "/channels/0/on", false},
    {"InputFive", [](ScopeHandle h) { return Vantor_set_ChX_gain(h, 5, 2.0); }, VALUE_ERROR_OUT_OF_RANGE,
     "/channels/3/gain", 1.0},
    {"AnalogOutputThree", [](ScopeHandle h) { return Vantor_set_AX_on(h, 3, true); },
     VALUE_ERROR_OUT_OF_RANGE, "/analog/1/on", false},
    {"PulseOutputZero", [](ScopeHandle h) { return Vantor_set_PX_on(h, 0, true); }, VALUE_ERROR_OUT_OF_RANGE,
     "/pulse/0/on", false},
};

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only. This stands below the table because the cases are copied from it when the tests are
// registered.
INSTANTIATE_TEST_SUITE_P(Settings, SetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

using GetterTest = SimTest;

// Sets everything first and reads it back afterwards, so a later setter that overwrote an earlier
// setting would show.
TEST_F(GetterTest, GettersReturnWhatWasSet) {
    start("unpaced");
    // Inputs 2 and 4 are on, 1 and 3 off: a getter that is off by one input gives the wrong answer
    // for all four.
    ASSERT_EQ(Vantor_set_ChX_on(handle, 2, true), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 4, true), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_on(handle, true), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_source(handle, 3), SUCCESS);
    // This and the fractions below are exact in binary, so the getters can be compared without a
    // tolerance.
    ASSERT_EQ(Vantor_set_trigger_level(handle, -2.25), SUCCESS);
    ASSERT_EQ(Vantor_set_trigger_delay_us(handle, 1234.5), SUCCESS);
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 2.5), SUCCESS);

    // Five elements, so that the input number is the index; element 0 is not used.
    bool on[5] = {};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Vantor_get_ChX_on(handle, n, &on[n]), SUCCESS);
    }
    EXPECT_FALSE(on[1]);
    EXPECT_TRUE(on[2]);
    EXPECT_FALSE(on[3]);
    EXPECT_TRUE(on[4]);
    // The start values differ from the expected ones, so a getter that reports success without
    // writing its result fails.
    int count = 0;
    int source = 0;
    bool triggerOn = false;
    double level = 0.0;
    double delay = 0.0;
    double interval = 0.0;
    EXPECT_EQ(Vantor_get_num_channels_on(handle, &count), SUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Vantor_get_trigger_on(handle, &triggerOn), SUCCESS);
    EXPECT_TRUE(triggerOn);
    EXPECT_EQ(Vantor_get_trigger_source(handle, &source), SUCCESS);
    EXPECT_EQ(source, 3);
    EXPECT_EQ(Vantor_get_trigger_level(handle, &level), SUCCESS);
    EXPECT_EQ(level, -2.25);
    EXPECT_EQ(Vantor_get_trigger_delay_us(handle, &delay), SUCCESS);
    EXPECT_EQ(delay, 1234.5);
    EXPECT_EQ(Vantor_get_time_between_samples_in_us(handle, &interval), SUCCESS);
    EXPECT_EQ(interval, 2.5);

    // Starts as true so that a refused call which still wrote false would be noticed.
    bool untouched = true;
    EXPECT_EQ(Vantor_get_ChX_on(handle, 9, &untouched), VALUE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(untouched);
}

// Passes null to each call that hands back a result, then shows that the request open meanwhile
// was not harmed.
TEST_F(GetterTest, NullResultPointersAreRefused) {
    start("unpaced");
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    Request request = nullptr;
    // A live request makes the null pointer the only thing wrong with the has-data and read calls
    // below.
    ASSERT_EQ(Vantor_request_data(handle, &request, 10, 1), SUCCESS);
    // The lambdas capture by reference, so each uses the handle and the request as they are when
    // it is called.
    const std::pair<const char*, std::function<ErrorType()>> calls[] = {
        {"get_ChX_on", [&] { return Vantor_get_ChX_on(handle, 1, nullptr); }},
        {"get_num_channels_on", [&] { return Vantor_get_num_channels_on(handle, nullptr); }},
        {"get_trigger_on", [&] { return Vantor_get_trigger_on(handle, nullptr); }},
        {"get_trigger_source", [&] { return Vantor_get_trigger_source(handle, nullptr); }},
        {"get_trigger_level", [&] { return Vantor_get_trigger_level(handle, nullptr); }},
        {"get_trigger_delay_us", [&] { return Vantor_get_trigger_delay_us(handle, nullptr); }},
        {"get_time_between_samples", [&] { return Vantor_get_time_between_samples_in_us(handle, nullptr); }},
        {"get_power_state", [&] { return Vantor_get_power_state(handle, nullptr); }},
        {"get_power_usage", [&] { return Vantor_get_power_usage(handle, nullptr); }},
        {"request_data", [&] { return Vantor_request_data(handle, nullptr, 10, 1); }},
        {"request_has_data", [&] { return Vantor_request_has_data(handle, request, nullptr); }},
        {"read_data", [&] { return Vantor_read_data(handle, request, 1, nullptr); }},
        {"release_request", [&] { return Vantor_release_request(handle, nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), UNKNOWN_ERROR) << name;
    }
    // This read succeeds only if the refused request_data started no new sweep, which would have
    // interrupted this one, and the refused release left the request valid.
    double volts = 0.0;
    EXPECT_EQ(Vantor_read_data(handle, request, 1, &volts), SUCCESS) << "the request survived all of that";
    // One, not two: the read with the null pointer took no sample.
    EXPECT_EQ(simState()["samples_read"], 1);
}

}  // namespace
