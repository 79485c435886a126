// The control language, through vantor_sim::command(): what each command does, the state
// report, and lines that must be refused without changing anything.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "simTestSupport.h"

namespace {

using nlohmann::json;

// Drives the simulated instrument by option strings and command lines, then judges the effect by
// the JSON state report and by what the Vantor calls return. The simulator is reached through free
// functions with no object to hold, so each test first puts it in a known state with an option
// string, through reset() or the fixture's start(). Refusal tests keep the whole report as text
// and compare it afterwards, which catches a change in any reported field. The last tests arm a
// command to run just as a chosen API call begins.
TEST(StateReportTest, HasEveryFieldWithItsType) {
    ASSERT_TRUE(vantor_sim::reset(""));
    const json state = simState();
    for (const char* flag : {"attached", "open", "loader_found"}) {
        EXPECT_TRUE(state[flag].is_boolean()) << flag;
    }
    EXPECT_EQ(state["power"], "on");
    EXPECT_EQ(state["fw"], 1.0);
    EXPECT_EQ(state["interval_us"], 1250.0);
    for (const char* count :
         {"requests", "active_requests", "sweeps_completed", "samples_read", "blocked_calls"}) {
        EXPECT_EQ(state[count], 0) << count;
    }
    EXPECT_TRUE(state["sweep"].is_null());
    // The size is asserted before the loop because a loop over an empty array would check nothing
    // and still pass.
    ASSERT_EQ(state["channels"].size(), 4u);
    for (const json& input : state["channels"]) {
        EXPECT_TRUE(input["on"].is_boolean());
        EXPECT_TRUE(input["gain"].is_number());
        EXPECT_TRUE(input["level"].is_number());
    }
    for (const char* key : {"on", "source", "edge", "level", "delay_us"}) {
        EXPECT_TRUE(state["trigger"].contains(key)) << key;
    }
    ASSERT_EQ(state["analog"].size(), 2u);
    for (const json& output : state["analog"]) {
        for (const char* key : {"on", "freq", "amp", "wave", "unipolar"}) {
            EXPECT_TRUE(output.contains(key)) << key;
        }
    }
    ASSERT_EQ(state["pulse"].size(), 2u);
    for (const json& output : state["pulse"]) {
        for (const char* key : {"on", "freq", "duty"}) {
            EXPECT_TRUE(output.contains(key)) << key;
        }
    }
}

TEST(StateReportTest, ShowsTheOptionsTheInstrumentWasResetWith) {
    // Spaces around a name and a trailing comma are accepted along with the options themselves.
    ASSERT_TRUE(vantor_sim::reset(
        " absent , asleep,fw=0.97,loader-after=4,replug-after=1.5,speed=8,unpaced,seed=42,noise=0.005,"));
    const json state = simState();
    EXPECT_FALSE(state["attached"].get<bool>());
    EXPECT_EQ(state["power"], "off");
    EXPECT_EQ(state["fw"], 0.97);
    // Comparing the whole object makes an extra or missing key fail too. Option names with a
    // hyphen are reported with an underscore, so loader-after=4 appears as loader_after 4.
    EXPECT_EQ(state["sim"], json::parse(R"({"speed": 8.0, "unpaced": true, "seed": 42, "noise": 0.005,
                                            "loader_after": 4, "replug_after": 1.5})"));
}

TEST(StateReportTest, MalformedOptionsAreRefusedAndChangeNothing) {
    // Neither value is a default: a refused reset that fell back to the defaults would show up as
    // fw 1.0 instead of 1.1.
    ASSERT_TRUE(vantor_sim::reset("fw=1.10,seed=6"));
    const std::string before = vantor_sim::command("state");
    // In "unpaced,speed" the first option is valid and the second lacks its value, so the string
    // must be checked as a whole before any part of it takes effect.
    for (const char* options :
         {"bogus", "fw=", "fw=abc", "fw=0", "speed=0", "speed=-1", "speed=fast", "noise=2", "seed=-1",
          "loader-after=x", "replug-after=-3", "absent=1", "unpaced,speed"}) {
        EXPECT_FALSE(vantor_sim::reset(options)) << options;
    }
    EXPECT_EQ(vantor_sim::command("state"), before);
}

struct CommandCase {
    const char* command;
    const char* where;  ///< JSON pointer into the state
    // Held as json so that one table can expect strings, booleans and numbers.
    json after;
    // Kept apart from the state because the two can differ: after "replug 0" the report says
    // attached, yet the open handle reads NOT_CONNECTED.
    PowerState power;  ///< what get_power_state then reads
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its command
// instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.command);
}

/// The command's letters and digits, each word capitalised: "comm-error" is
/// CommError, "fw 1.50" Fw150.
std::string CaseName(const char* command) {
    std::string name;
    bool wordStart = true;
    for (const char* c = command; *c; ++c) {
        // The cast matters because isalnum() and toupper() are undefined for negative values,
        // which a plain char can hold.
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            // A dot is dropped without starting a new word; other separators do start one. For "
            // fw\t0.9 " the leading spaces leave wordStart true, giving "Fw", the tab starts "0",
            // and the dot lets "9" follow, so the name is Fw09. GoogleTest needs these names to be
            // unique and free of punctuation.
            wordStart = *c != '.';
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return name;
}

class CommandTest : public SimTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, ChangesWhatItNames) {
    start("unpaced");
    const CommandCase& c = GetParam();
    EXPECT_EQ(vantor_sim::command(c.command), "ok");
    EXPECT_EQ(simState()[json::json_pointer(c.where)], c.after);
    // Initialised so that the comparison below reads a defined value even if the call returns
    // without writing one.
    PowerState power = NOT_CONNECTED;
    Vantor_get_power_state(handle, &power);
    EXPECT_EQ(power, c.power);
}

// "plug" on an attached instrument leaves the fixture's handle working, while "replug 0" brings
// the instrument back but not the old session. The last row covers leading spaces, a tab as
// separator and a trailing space.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTest,
                         ::testing::Values(CommandCase{"sleep", "/power", "off", POWER_OFF},
                                           CommandCase{"short", "/power", "shorted", SHORTED},
                                           CommandCase{"overcurrent", "/power", "overcurrent", OVERCURRENT},
                                           CommandCase{"wake", "/power", "on", POWER_ON},
                                           CommandCase{"unplug", "/attached", false, NOT_CONNECTED},
                                           CommandCase{"comm-error", "/attached", false, NOT_CONNECTED},
                                           CommandCase{"plug", "/attached", true, POWER_ON},
                                           CommandCase{"replug 0", "/attached", true, NOT_CONNECTED},
                                           CommandCase{"fw 1.50", "/fw", 1.5, POWER_ON},
                                           CommandCase{"  fw\t0.9 ", "/fw", 0.9, POWER_ON}),
                         [](const auto& info) { return CaseName(info.param.command); });

TEST(ControlCommandTest, WakeClearsEveryPowerFault) {
    ASSERT_TRUE(vantor_sim::reset("asleep"));
    for (const char* fault : {"short", "overcurrent", "sleep"}) {
        ASSERT_EQ(vantor_sim::command(fault), "ok");
        ASSERT_EQ(vantor_sim::command("wake"), "ok");
        EXPECT_EQ(simState()["power"], "on") << fault;
    }
}

// Sleep does not outlast an unplug: the instrument was reset asleep, yet comes back switched on.
TEST(ControlCommandTest, PlugPowersTheInstrumentUpAfresh) {
    ASSERT_TRUE(vantor_sim::reset("asleep"));
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    EXPECT_EQ(simState()["power"], "on");
}

TEST(ControlCommandTest, RefusedLinesChangeNothing) {
    ASSERT_TRUE(vantor_sim::reset(""));
    const std::string before = vantor_sim::command("state");
    // Strings rather than char pointers, because one line holds a NUL: built with length 6 it
    // stays "sl\0eep", where a C string would end at "sl". The others cover wrong case, surplus or
    // missing arguments, control characters, two commands in one line, and numbers that are zero,
    // negative, badly formed or out of range.
    const std::string lines[] = {
        "",           "   ",
        "bogus",      "STATE",
        "plug now",   "sleep 5",
        "state all",  "fw",
        "fw abc",     "fw 1.2.3",
        "fw -1",      "fw 0",
        "fw 0.000",   "fw 1e3",
        "fw 123.4",   "fw 1.5 2",
        "fw .5",      "fw 1.",
        "fw 1.2345",  "fw nan",
        "fw inf",     "unplug\x01",
        "\x7fplug",   "wake;plug",
        "plug\nplug", std::string("sl\0eep", 6),
        "fw 1,5",     "replug",
        "replug -1",  "replug 3601",
        "replug x",   "replug 1 2",
        "replug nan", "replug inf",
    };
    for (const std::string& line : lines) {
        const std::string answer = vantor_sim::command(line);
        // rfind() with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << "'" << line << "' got '" << answer << "'";
        // Over the control socket a newline ends an answer, so an error text with one inside would
        // be read as two answers.
        EXPECT_EQ(answer.find('\n'), std::string::npos);
    }
    EXPECT_EQ(vantor_sim::command("state"), before);
}

TEST(ControlCommandTest, PowerCommandsNeedAnAttachedInstrument) {
    ASSERT_TRUE(vantor_sim::reset("absent"));
    for (const char* command : {"sleep", "wake", "short", "overcurrent"}) {
        EXPECT_EQ(vantor_sim::command(command), "error: no instrument attached") << command;
    }
    // Power is reported separately from attachment, so an absent instrument still shows "on", and
    // the refused "sleep" has not altered it.
    EXPECT_EQ(simState()["power"], "on");
}

using PowerUsageTest = SimTest;

double watts(ScopeHandle handle) {
    // A draw cannot be negative, so a call that writes nothing also fails the lower bounds in the
    // test below.
    double drawn = -1.0;
    EXPECT_EQ(Vantor_get_power_usage(handle, &drawn), SUCCESS);
    return drawn;
}

// Loads are added one at a time and each reading is compared with the one before, so the order of
// the steps matters.
TEST_F(PowerUsageTest, TheDrawFollowsWhatIsSwitchedOnAndStaysUnderTheLimit) {
    start("unpaced");
    const double idle = watts(handle);
    EXPECT_GT(idle, 0.2);
    switchInputsOn({1, 2, 3, 4});
    const double inputs = watts(handle);
    EXPECT_GT(inputs, idle + 0.1);
    ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    const double oneOutput = watts(handle);
    EXPECT_GT(oneOutput, inputs + 0.05);
    ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.75), SUCCESS);
    EXPECT_GT(watts(handle), oneOutput + 0.2) << "a larger swing costs more";
    // Brings both outputs of each kind to full load; output 1 is simply set again to what it
    // already has.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(Vantor_set_AX_on(handle, n, true), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_amplitude(handle, n, 4.75), SUCCESS);
        ASSERT_EQ(Vantor_set_PX_on(handle, n, true), SUCCESS);
    }
    ASSERT_EQ(Vantor_set_P1_P2_duty_percentages(handle, 100.0, 100.0), SUCCESS);
    double most = 0.0;
    // The limit has to hold for the highest of many readings, not just for a single one.
    for (int reading = 0; reading < 200; ++reading) {
        most = std::max(most, watts(handle));
    }
    EXPECT_LT(most, 2.5);
    ASSERT_EQ(vantor_sim::command("sleep"), "ok");
    EXPECT_LT(watts(handle), 0.1) << "asleep, only standby";
}

TEST(CommandBeforeCallTest, RunsAsTheChosenCallBeginsAndOnlyOnce) {
    ASSERT_TRUE(vantor_sim::reset("unpaced"));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    Request r = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &r, 10, 1), SUCCESS);
    // Armed for the third read from here on. If the has_data calls counted as well, the third call
    // would be the one in the loop's second round, and the unplug would strike there.
    vantor_sim::commandBeforeCall("Vantor_read_data", 3, "unplug");
    double volts = 0.0;
    bool hasData = false;
    for (int read = 1; read <= 2; ++read) {
        EXPECT_EQ(Vantor_request_has_data(handle, r, &hasData), SUCCESS) << "other calls do not count";
        EXPECT_EQ(Vantor_read_data(handle, r, 1, &volts), SUCCESS) << read;
    }
    // The answer stays empty until the armed command has run.
    EXPECT_EQ(vantor_sim::commandBeforeCallAnswer(), "");
    EXPECT_EQ(Vantor_read_data(handle, r, 1, &volts), COMM_ERROR) << "the third read meets the unplug";
    EXPECT_EQ(vantor_sim::commandBeforeCallAnswer(), "ok");
    EXPECT_EQ(simState()["link"], "absent");

    // Plugging in does not revive the dropped session, so the old handle is cleaned up and a new
    // one opened.
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    Vantor_clean(&handle);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    ASSERT_EQ(Vantor_request_data(handle, &r, 10, 1), SUCCESS);
    // Ten reads go well past a third one, so a command that was still armed would be noticed.
    for (int read = 1; read <= 10; ++read) {
        EXPECT_EQ(Vantor_read_data(handle, r, 1, &volts), SUCCESS) << "it ran once: read " << read;
    }
    Vantor_close(&handle);
}

TEST(CommandBeforeCallTest, ResetDisarmsAndARefusedCommandAnswersWhy) {
    ASSERT_TRUE(vantor_sim::reset(""));
    vantor_sim::commandBeforeCall("Vantor_open", 1, "unplug");
    ASSERT_TRUE(vantor_sim::reset(""));
    ScopeHandle handle = nullptr;
    EXPECT_EQ(Vantor_open(1, &handle), SUCCESS);
    EXPECT_EQ(vantor_sim::commandBeforeCallAnswer(), "");

    // The armed line is refused when it runs, but the close itself still succeeds; the refusal is
    // seen only in the stored answer.
    vantor_sim::commandBeforeCall("Vantor_close", 1, "unplug now");
    EXPECT_EQ(Vantor_close(&handle), SUCCESS);
    EXPECT_EQ(vantor_sim::commandBeforeCallAnswer().rfind("error: ", 0), 0u);
    EXPECT_TRUE(simState()["attached"].get<bool>());
}

}  // namespace
