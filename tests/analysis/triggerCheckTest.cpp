// The untriggered-sweep check: on sweeps made here whose crossing the test
// places, and on the simulated instrument's own sweeps, which its state says
// were triggered or started by themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"
#include "triggerCheck.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Fifty samples a division make a sweep of 12 divisions 600 samples long and put one division, the
// usual position here, at sample 50.
constexpr int kPerDiv = 50;            // samples a division: the tolerance is 5 samples
constexpr double kStep = 10.0 / 4096;  // a converter step at gain 1

/// `n` samples of `signal` (of the sample index), with 2 mV of seeded noise,
/// rounded to converter steps.
std::vector<double> Sampled(const std::function<double(double)>& signal, int n, unsigned seed = 1) {
    // The engine's output is fixed by the C++ standard but the distribution's is not, so the noise
    // repeats from run to run yet may differ between standard libraries. Cases should not hang on
    // a single noisy sample.
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 0.002);
    std::vector<double> v(n);
    // Noise goes in before the rounding, so a flat 0 V signal comes out as whole steps of about
    // 2.44 mV scattered around 0 instead of a constant.
    for (int i = 0; i < n; ++i)
        v[i] = std::round((signal(i) + noise(generator)) / kStep) * kStep;
    return v;
}

// The tolerance follows from kPerDiv, so each condition built here allows 5 samples. The position
// is a sample index counted from the start of the sweep and may be fractional, as in 72.5.
TriggerCondition Condition(double level, bool rising, double position) {
    TriggerCondition c;
    c.level = level;
    c.rising = rising;
    c.position = position;
    c.tolerance = TriggerTolerance(kPerDiv);
    return c;
}

// The name becomes part of the test's name through the generator at the end of the instantiation,
// so it must be unique in the suite and hold only letters, digits and underscores.
struct SweepCase {
    const char* name;
    std::function<double(double)> signal;  ///< volts at a sample index
    double level;
    bool rising;
    double position;
    TriggerVerdict expected;
};

// GoogleTest finds this operator by argument-dependent lookup and prints the case's name in
// failures instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SweepCase& c) {
    return out << c.name;
}

/// A 2 V sine of period 200 samples crossing `level` upwards (or downwards) at sample `at`.
std::function<double(double)> SineThrough(double level, bool rising, double at) {
    // The level must lie within ±2 V, or asin gives NaN. For 0.5 V phase0 is about 0.253; π −
    // 0.253 has the same sine but lies on the falling slope, which is how the falling variant
    // still passes 0.5 V exactly at `at`.
    const double phase0 = std::asin(level / 2.0);
    // Captures by value, since the returned function outlives the parameters.
    return [=](double i) {
        const double phase = 2 * kPi * (i - at) / 200.0;
        return 2.0 * (rising ? std::sin(phase + phase0) : std::sin(kPi - phase0 + phase));
    };
}

/// From `low` to `high` between samples `at - 1` and `at`.
std::function<double(double)> Step(double low, double high, double at) {
    // The sample at `at` is the first high one. With `at` 0 no index is below it, so Step(x, x, 0)
    // is simply a flat line.
    return [=](double i) { return i < at ? low : high; };
}

class SyntheticSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SyntheticSweep, IsJudgedByItsCrossingAtThePosition) {
    const SweepCase& c = GetParam();
    // The whole 600 samples are passed, more than any of these positions needs, so an Undecided
    // verdict here cannot come from a sweep that is too short.
    const std::vector<double> sweep = Sampled(c.signal, 12 * kPerDiv);
    EXPECT_EQ(JudgeTrigger(sweep, Condition(c.level, c.rising, c.position)), c.expected);
}

using V = TriggerVerdict;
// Positions are in samples and the tolerance is 5: a step at 54 is 4 off and passes, one at 56 is
// 6 off and fails. The sine placed at 300 also rises through zero at 100, still 50 samples from
// the position. The hysteresis cases differ only in where the signal starts: 3 mV below the level
// is too close to count as a crossing, 50 mV is enough. A crossing at sample 0 has nothing before
// it to show where the signal came from, hence Undecided.
INSTANTIATE_TEST_SUITE_P(
    LevelsEdgesDelays, SyntheticSweep,
    ::testing::Values(
        SweepCase{"RisingSineAtOneDivision", SineThrough(0.0, true, 50), 0.0, true, 50, V::Triggered},
        SweepCase{"RisingSineAboveZero", SineThrough(1.3, true, 50), 1.3, true, 50, V::Triggered},
        SweepCase{"RisingSineBelowZeroLateDelay", SineThrough(-1.7, true, 230), -1.7, true, 230,
                  V::Triggered},
        SweepCase{"FallingSine", SineThrough(0.5, false, 50), 0.5, false, 50, V::Triggered},
        SweepCase{"FallingSineAtAFractionalPosition", SineThrough(-0.4, false, 72.5), -0.4, false, 72.5,
                  V::Triggered},
        SweepCase{"NoSampleBeforeTheCrossing", SineThrough(0.0, true, 0), 0.0, true, 0, V::Undecided},
        SweepCase{"FallingEdgeWhereARisingOneIsWanted", SineThrough(0.0, false, 50), 0.0, true, 50,
                  V::Untriggered},
        SweepCase{"CrossingAFifthOfADivisionOff", SineThrough(0.0, true, 60), 0.0, true, 50, V::Untriggered},
        SweepCase{"CrossingHalfASweepOff", SineThrough(0.0, true, 300), 0.0, true, 50, V::Untriggered},
        SweepCase{"StepWithinTheTolerance", Step(0.0, 3.3, 54), 1.65, true, 50, V::Triggered},
        SweepCase{"StepJustBeyondTheTolerance", Step(0.0, 3.3, 56), 1.65, true, 50, V::Untriggered},
        SweepCase{"FlatBelowTheLevel", Step(0.0, 0.0, 0), 1.0, true, 50, V::Untriggered},
        SweepCase{"FlatAboveTheLevel", Step(2.0, 2.0, 0), 1.0, false, 50, V::Untriggered},
        SweepCase{"NoiseHoveringAtTheLevel", Step(0.0, 0.0, 0), 0.0, true, 50, V::Untriggered},
        SweepCase{"RisingFromLessThanTheHysteresisBelow", Step(-0.003, 1.0, 50), 0.0, true, 50,
                  V::Untriggered},
        SweepCase{"RisingFromTheHysteresisBelow", Step(-0.05, 1.0, 50), 0.0, true, 50, V::Triggered},
        SweepCase{"FallingFromLessThanTheHysteresisAbove", Step(3.3, 0.0, 50), 3.298, false, 50,
                  V::Untriggered},
        SweepCase{"RisingToJustUnderTheLevel", Step(0.0, 3.3, 50), 3.31, true, 50, V::Untriggered}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST(TriggerCheck, DecidesAsSoonAsTheSamplesAllow) {
    const TriggerCondition c = Condition(1.65, true, 100);
    // The last index that may still hold the crossing is 100 + 5 = 105, which takes 106 samples to
    // reach.
    ASSERT_EQ(SamplesToJudge(c), 106u);  // the position and its tolerance of 5
    const std::vector<double> edge = Sampled(Step(0.0, 3.3, 100), 600);
    // Indices 0 to 99 are all low: nothing has crossed yet, but a crossing at 100 or shortly after
    // cannot be ruled out.
    EXPECT_EQ(JudgeTrigger({edge.begin(), edge.begin() + 100}, c), V::Undecided) << "before the crossing";
    // One more sample brings in index 100, the first high one. A found crossing is reported at
    // once, without waiting for the 106 samples that a negative verdict takes.
    EXPECT_EQ(JudgeTrigger({edge.begin(), edge.begin() + 101}, c), V::Triggered) << "as it is read";

    const std::vector<double> flat = Sampled(Step(0.0, 0.0, 0), 600);
    // These are indices 0 to 104, so index 105 could still cross. Untriggered may be given only
    // once the whole tolerance has been seen.
    EXPECT_EQ(JudgeTrigger({flat.begin(), flat.begin() + 105}, c), V::Undecided) << "one sample short";
    EXPECT_EQ(JudgeTrigger({flat.begin(), flat.begin() + 106}, c), V::Untriggered);
    EXPECT_EQ(JudgeTrigger({}, c), V::Undecided);
}

TEST(TriggerCheck, ASampleThatIsNoNumberNeitherCrossesNorArms) {
    const TriggerCondition c = Condition(1.65, true, 50);
    std::vector<double> sweep = Sampled(Step(0.0, 3.3, 50), 600);
    // This removes the first high sample. Index 51 is then the first number above the level, 1
    // sample from the position and so within the tolerance.
    sweep[50] = kNaN;
    EXPECT_EQ(JudgeTrigger(sweep, c), V::Triggered) << "the samples after it still cross";
    // Built by hand and not through Sampled, because noise could push a sample below the 0 V level
    // and arm the check. Here 5 mV stays above the level throughout, leaving the NaN as the one
    // sample that is not.
    std::vector<double> armedOnlyByNaN(600, 0.005);
    armedOnlyByNaN[20] = kNaN;
    for (int i = 50; i < 600; ++i)
        armedOnlyByNaN[i] = 3.3;
    // Every comparison with NaN is false, so a test written as "not above the level" would take
    // the NaN for a low sample and wrongly see a rising edge at 50.
    EXPECT_EQ(JudgeTrigger(armedOnlyByNaN, Condition(0.0, true, 50)), V::Untriggered);
    // The converse: the signal stays near 0 V, far below the 1.65 V level, and only the NaN sits
    // where the crossing is wanted.
    std::vector<double> crossingOnlyByNaN = Sampled(Step(0.0, 0.0, 0), 600);
    crossingOnlyByNaN[50] = kNaN;
    EXPECT_EQ(JudgeTrigger(crossingOnlyByNaN, c), V::Untriggered);
}

TEST(TriggerCheck, TheToleranceIsATenthOfADivisionAndAtLeastTwoSamples) {
    // A tenth of 10 samples is 1, so the minimum of 2 applies; the other two values are plain
    // tenths.
    EXPECT_EQ(TriggerTolerance(10), 2);
    EXPECT_EQ(TriggerTolerance(50), 5);
    EXPECT_EQ(TriggerTolerance(1600), 160);
}

// The simulated instrument, unpaced, as the oracle: its state says whether
// each sweep was triggered or started by itself at the end of its wait.
struct InstrumentCase {
    const char* name;
    int source;  ///< 1 sees A1's 1 kHz sine of ±2 V, 3 sees P1's 0–3.3 V pulses at 700 Hz
    bool rising;
    double level;
    double delayDivisions;               ///< the trigger delay, in divisions of 50 samples
    const char* start;                   ///< how the instrument reports the sweep started
    // Last and with a default, so that most cases can leave it out of their braces.
    const char* sim = "unpaced,seed=5";  ///< 2 mV of noise, or none where a hysteresis case needs it exact
};

std::ostream& operator<<(std::ostream& out, const InstrumentCase& c) {
    return out << c.name;
}

class InstrumentSweep : public ::testing::TestWithParam<InstrumentCase> {};

TEST_P(InstrumentSweep, IsJudgedAsTheInstrumentStartedIt) {
    const InstrumentCase& c = GetParam();
    // The reset comes before the open because it ends handles handed out earlier and sets the
    // options for this case.
    ASSERT_TRUE(vantor_sim::reset(c.sim));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    // At 4 μs a sample the 1 kHz sine has a period of 250 samples, and the 700 Hz pulse one of
    // about 357, of which 30 % or about 107 are high.
    const double interval = 4.0;  // μs: 200 μs/div at 50 samples a division
    Vantor_set_ChX_on(handle, c.source, true);
    Vantor_set_time_between_samples_in_us(handle, interval);
    // The generator comes up unipolar; without this the sine would not swing between −2 V and +2
    // V.
    Vantor_set_AX_unipolar(handle, 1, false);
    Vantor_set_AX_amplitude(handle, 1, 2.0);
    Vantor_set_AX_frequency_in_hz(handle, 1, 1000.0);
    Vantor_set_AX_on(handle, 1, true);
    // The call sets both outputs together. P2 is not used and just gets its power-on values, 1 Hz
    // here and 50 % duty below.
    Vantor_set_P1_P2_frequencies_in_hz(handle, 700.0, 1.0);
    Vantor_set_P1_P2_duty_percentages(handle, 30.0, 50.0);
    Vantor_set_PX_on(handle, 1, true);
    // One division gives 1 × 50 × 4 = 200 μs, and 7.5 divisions give 1500 μs. Dividing by the
    // interval again below yields the positions 50 and 375 in samples.
    const double delayUs = c.delayDivisions * kPerDiv * interval;
    Vantor_set_trigger_on(handle, true);
    Vantor_set_trigger_source(handle, c.source);
    Vantor_set_trigger_edge(handle, c.rising ? RISING_EDGE : FALLING_EDGE);
    Vantor_set_trigger_level(handle, c.level);
    Vantor_set_trigger_delay_us(handle, delayUs);

    const int samples = 12 * kPerDiv;
    TriggerCondition condition = Condition(c.level, c.rising, delayUs / interval);
    for (int sweep = 0; sweep < 3; ++sweep) {
        SCOPED_TRACE("sweep " + std::to_string(sweep));
        Request request = nullptr;
        ASSERT_EQ(Vantor_request_data(handle, &request, samples, 1), SUCCESS);
        ASSERT_EQ(Vantor_wait_for_request_finish(handle, request), SUCCESS);
        // Read after the wait and before the next request, so that the reported start belongs to
        // the sweep about to be judged.
        const auto state = nlohmann::json::parse(vantor_sim::command("state"));
        EXPECT_EQ(state["sweep"]["start"], c.start);
        std::vector<double> volts(samples);
        // Each call hands over the next sample of the channel, so the loop must run in order and
        // exactly as often as samples were requested.
        for (double& v : volts)
            ASSERT_EQ(Vantor_read_data(handle, request, c.source, &v), SUCCESS);
        Vantor_release_request(handle, &request);
        const bool started = std::string(c.start) == "triggered";
        // The verdict rests on the voltages alone and must agree with the start the instrument
        // reports for the same sweep.
        EXPECT_EQ(JudgeTrigger(volts, condition), started ? V::Triggered : V::Untriggered);
    }
    Vantor_close(&handle);
}

// The levels ±2.5 V lie outside the sine's ±2 V, so those sweeps start by themselves. The level
// 3.295 V is 5 mV under the pulse's top of 3.3 V: a falling edge starts too close above it to
// count, while a rising one comes from 0 V and does. Those two run without noise, which could blur
// a margin that small.
INSTANTIATE_TEST_SUITE_P(
    LevelsEdgesDelays, InstrumentSweep,
    ::testing::Values(InstrumentCase{"SineRisingThroughZero", 1, true, 0.0, 1, "triggered"},
                      InstrumentCase{"SineFallingThroughOneVolt", 1, false, 1.0, 1, "triggered"},
                      InstrumentCase{"SineRisingNearItsTopLateInTheSweep", 1, true, 1.9, 7.5, "triggered"},
                      InstrumentCase{"SineNeverReachingTheLevel", 1, true, 2.5, 1, "auto"},
                      InstrumentCase{"SineNeverFallingToTheLevel", 1, false, -2.5, 1, "auto"},
                      InstrumentCase{"PulseRising", 3, true, 1.65, 1, "triggered"},
                      InstrumentCase{"PulseFallingHalfADivisionIn", 3, false, 1.65, 0.5, "triggered"},
                      InstrumentCase{"PulseFallingFromWithinTheHysteresisOfItsTop", 3, false, 3.295, 1,
                                     "auto", "unpaced,noise=0"},
                      InstrumentCase{"PulseRisingToWithinTheHysteresisOfItsTop", 3, true, 3.295, 1,
                                     "triggered", "unpaced,noise=0"}),
    [](const ::testing::TestParamInfo<InstrumentCase>& info) { return std::string(info.param.name); });

}  // namespace
