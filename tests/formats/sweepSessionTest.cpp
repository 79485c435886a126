// A sweep as a session's content: the inputs that are on and hold samples,
// and logic channels read from the very samples the file stores.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sweepSession.h"

namespace {

std::vector<std::string> Names(const SessionContent& content) {
    std::vector<std::string> names;
    for (const SessionChannel& channel : content.analog)
        names.push_back(channel.name);
    return names;
}

}  // namespace

TEST(SweepSession, InputsOnWithSamplesAndTheirLogic) {
    std::array<std::vector<double>, 4> volts;
    volts[1] = {0.0, 3.3, 3.3, 0.0, 3.3};
    volts[2] = {3.3, 3.3, 0.0, 0.0, 0.0};
    volts[3] = {3.3, 3.3, 3.3, 3.3, 3.3};  // off: not in the file
    // Input 1 is on but was switched on after the sweep: it holds nothing.
    const unsigned on = 0b0111;
    std::array<Thresholds, 4> thresholds;
    thresholds.fill({0.8, 2.0});

    const SessionContent plain = SessionOfSweep(volts, 1e-6, on, std::nullopt);
    EXPECT_EQ(Names(plain), (std::vector<std::string>{"Ch2", "Ch3"}));
    EXPECT_TRUE(plain.logic.empty());
    EXPECT_TRUE(plain.logicNames.empty());

    const SessionContent content = SessionOfSweep(volts, 1e-6, on, thresholds);
    EXPECT_EQ(content.intervalS, 1e-6);
    EXPECT_EQ(Names(content), (std::vector<std::string>{"Ch2", "Ch3"}));
    EXPECT_EQ(content.analog[0].volts, volts[1]);
    // One bit per channel in the file, in its order, named after its input.
    EXPECT_EQ(content.logicNames, (std::vector<std::string>{"L2", "L3"}));
    EXPECT_EQ(content.logic, (std::vector<uint8_t>{0b10, 0b11, 0b01, 0b00, 0b01}));
}

// A sample a hair above the high threshold in double precision is the
// threshold itself in the file's single precision: its logic follows the file.
TEST(SweepSession, LogicFollowsTheSamplesAsStored) {
    std::array<std::vector<double>, 4> volts;
    volts[0] = {0.0, 2.0 + 1e-12, 0.0};
    std::array<Thresholds, 4> thresholds;
    thresholds.fill({0.8, 2.0});
    const SessionContent content = SessionOfSweep(volts, 1e-6, 0b0001, thresholds);
    EXPECT_EQ(content.logic, (std::vector<uint8_t>{0, 0, 0}));
}
