// The pattern sources: what the control command and VANTOR_SIM accept, and what an input
// wired to one sees in place of its loopback output. What the patterns mean on the wire is
// checked by decoding them (tests/analysis).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "patternSource.h"
#include "simTestSupport.h"

namespace {

/// Level changes of a trace read at half of 3.3 V.
int Transitions(const std::vector<double>& volts) {
    int changes = 0;
    for (std::size_t i = 1; i < volts.size(); ++i)
        changes += (volts[i] > 1.65) != (volts[i - 1] > 1.65);
    return changes;
}

class PatternSource : public SimTest {};

TEST_F(PatternSource, CommandAnswers) {
    ASSERT_TRUE(vantor_sim::reset(""));
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"pattern 3 uart 9600 Hello, bench", true},
        {"pattern 3 off", true},
        {"pattern 1 uart 115200 7E2 idle=5 x", true},
        {"pattern 1 i2c 2 400k read 0x50 01 02", true},
        {"pattern 1 spi 2 cs=3 mode=3 1M A5 3C", true},
        {"pattern 5 uart 9600 x", false},             // no such input
        {"pattern 3 uart 9600", false},               // no text
        {"pattern 3 uart fast x", false},             // no baud rate
        {"pattern 1 i2c 1 100k write 50 01", false},  // SCL and SDA on one input
        {"pattern 1 i2c 2 200k write 50 01", false},  // neither 100 nor 400 kHz
        {"pattern 1 i2c 2 100k write 80 01", false},  // beyond 7 bits
        {"pattern 1 spi 2 mode=4 1M A5", false},
        {"pattern 1 spi 2 1M 1FF", false},
        {"pattern 3 sideways", false},
        {"pattern", false},
    };
    for (const Case& c : cases) {
        const std::string answer = vantor_sim::command(c.line);
        if (c.ok)
            EXPECT_EQ(answer, "ok") << c.line;
        else
            EXPECT_EQ(answer.rfind("error: ", 0), 0u) << c.line << " -> " << answer;
    }
}

// Input 3 sees pulse output P1 (off: 0 V) until wired to a pattern, the pattern between
// 0 V and 3.3 V, and P1 again once the pattern is off.
TEST_F(PatternSource, TakesTheInputFromItsOutputAndGivesItBack) {
    start("");
    switchInputsOn({3});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 10.0), SUCCESS);
    EXPECT_EQ(Transitions(capture(2000)[2]), 0);
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello, bench"), "ok");
    const std::vector<double> wired = capture(2000)[2];
    EXPECT_GT(Transitions(wired), 20);
    const auto [low, high] = std::minmax_element(wired.begin(), wired.end());
    EXPECT_NEAR(*low, 0.0, 0.05);
    EXPECT_NEAR(*high, 3.3, 0.05);
    ASSERT_EQ(vantor_sim::command("pattern 3 off"), "ok");
    EXPECT_EQ(Transitions(capture(2000)[2]), 0);
}

// VANTOR_SIM's pattern= takes the rest of the options, commas and all; commands separated by
// semicolons.
TEST_F(PatternSource, SetAtStartThroughTheOptions) {
    start("noise=0.001,pattern=1 i2c 2 100k write 50 01 02 03; 4 uart 9600 Hi, there");
    switchInputsOn({1, 2, 4});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 2.0), SUCCESS);
    const Traces traces = capture(5000);
    EXPECT_GT(Transitions(traces[0]), 40);
    EXPECT_GT(Transitions(traces[1]), 10);
    EXPECT_GT(Transitions(traces[3]), 4);
    EXPECT_FALSE(vantor_sim::reset("pattern=3 uart"));
}

}  // namespace

// A time a hair before a period's start, where rounding puts it just short of
// the period's first step, reads the period before's last step. (It read the
// element before the levels' first, out of bounds.)
TEST(PatternLineLevels, ATimeJustBeforeAPeriodReadsThatPeriodsLastStep) {
    const double period = 10.0 / 9600;  // ten bits at 9600 baud
    const vantor_sim::detail::PatternLine line({0.0, period / 2}, {false, true}, period);
    // 3 periods less one unit in the last place: t / period rounds to 3, and
    // 3 * period is past t.
    const double t = std::nextafter(3 * period, 0.0);
    ASSERT_LT(t - std::floor(t / period) * period, 0.0) << "not the case of rounding this test is about";
    EXPECT_TRUE(line.levelAt(t));
    EXPECT_FALSE(line.levelAt(3 * period));
}
