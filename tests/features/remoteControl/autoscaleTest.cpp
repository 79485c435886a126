// The autoscale's choice of its survey on its own: the finest sensitivity
// step a signal fits most of the screen in with its middle centred, and
// the fastest time base showing two periods of the lowest frequency.
#include <gtest/gtest.h>

#include "remoteControl/autoscale.h"

namespace {

const std::vector<double> kVoltsPerDiv = {0.05, 0.1, 0.2, 0.5, 1.0, 2.0};
const std::vector<double> kSecondsPerDiv = {2.0,   1.0,  0.5,  0.2,  0.1,  0.05, 0.02, 0.01, 0.005,
                                            0.002, 1e-3, 5e-4, 2e-4, 1e-4, 5e-5, 2e-5, 1e-5};

}  // namespace

TEST(Autoscale, ChoosesTheFinestStepThatHoldsTheSignalCentred) {
    struct Case {
        const char* what;
        InputSurvey survey;
        double voltsPerDiv;
        double offset;
    };
    const Case cases[] = {
        // 4 V peak to peak needs 5 divisions at 1 V, 8 at 0.5 V: more than 80 %.
        {"2 V sine", {-2.0, 2.0, 1000.0}, 1.0, 0.0},
        {"3.3 V pulses", {0.0, 3.3, 100.0}, 1.0, -1.65},
        {"0.5 V sine", {-0.25, 0.25, 10.0}, 0.1, 0.0},
        // 6.4 divisions of 0.5 V is 3.2 V: just in.
        {"3.2 V at the edge", {-1.6, 1.6, {}}, 0.5, 0.0},
        // Narrow but far from zero: 0.2 V/div would fit it but not reach its middle.
        {"1 V steady at 4.8 V", {4.75, 4.85, {}}, 2.0, -4.8},
        {"noise", {-0.006, 0.006, {}}, 0.05, 0.0},
        {"beyond every step", {-9.0, 9.0, {}}, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AutoscaleChoice choice = ChooseScales({c.survey}, kVoltsPerDiv, kSecondsPerDiv);
        ASSERT_EQ(choice.voltsPerDiv.size(), 1u);
        EXPECT_DOUBLE_EQ(choice.voltsPerDiv[0], c.voltsPerDiv);
        EXPECT_NEAR(choice.offsets[0], c.offset, 1e-12);
    }
}

TEST(Autoscale, ShowsAFewPeriodsOfTheLowestFrequency) {
    struct Case {
        std::vector<std::optional<double>> hz;
        std::optional<double> secondsPerDiv;
    };
    const Case cases[] = {
        // Two periods of 1 kHz take 2 ms, 12 divisions of 200 μs at least.
        {{1000.0}, 2e-4},
        {{1000.0, 100.0}, 2e-3},
        {{{}, 25000.0}, 1e-5},
        {{10.0, {}}, 0.02},
        // Slower than two periods at 2 s/div: the slowest.
        {{0.05}, 2.0},
        // Nothing periodic: the time base stays.
        {{{}, {}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<InputSurvey> surveys;
        for (const std::optional<double>& hz : c.hz)
            surveys.push_back(InputSurvey{-1.0, 1.0, hz});
        const AutoscaleChoice choice = ChooseScales(surveys, kVoltsPerDiv, kSecondsPerDiv);
        ASSERT_EQ(choice.secondsPerDiv.has_value(), c.secondsPerDiv.has_value());
        if (c.secondsPerDiv)
            EXPECT_DOUBLE_EQ(*choice.secondsPerDiv, *c.secondsPerDiv);
    }
}

TEST(Autoscale, OnlyAMovingSignalWithoutAFrequencyNeedsASlowerSweep) {
    EXPECT_TRUE(NeedsSlowerSweep({-1.0, 1.0, {}}));
    EXPECT_FALSE(NeedsSlowerSweep({-1.0, 1.0, 50.0}));
    EXPECT_FALSE(NeedsSlowerSweep({0.99, 1.01, {}})) << "steady";
}
