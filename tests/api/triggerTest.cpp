// Triggered sweeps: the crossing of the level, in the chosen direction, sits `delay` into the
// sweep; with nothing to trigger on, the sweep starts by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;

class TriggeredSweepTest : public SimTest {
protected:
    struct Taken {
        std::string start;  ///< how the sweep started, as the state reports it
        Traces traces;
    };

    /// Requests a sweep, waits until it is captured, notes how it started, then reads it.
    Taken takeSweep(int samples) {
        Request r = nullptr;
        EXPECT_EQ(Vantor_request_data(handle, &r, samples, 1), SUCCESS);
        // The start is known for certain only once the sweep is captured, so the state is read
        // after this wait. It is also read before any other request could replace the sweep it
        // describes.
        EXPECT_EQ(Vantor_wait_for_request_finish(handle, r), SUCCESS);
        Taken taken{simState()["sweep"]["start"].get<std::string>(), {}};
        const AppSweep read = readLikeTheApp(handle, r);
        EXPECT_EQ(read.ending, SUCCESS);
        taken.traces = read.traces;
        return taken;
    }

    // Sets each trigger setting anew, so a test can call it again for the other edge without
    // leftovers from the first.
    void setTrigger(int source, TriggerEdge edge, double level, double delayUs) {
        ASSERT_EQ(Vantor_set_trigger_on(handle, true), SUCCESS);
        ASSERT_EQ(Vantor_set_trigger_source(handle, source), SUCCESS);
        ASSERT_EQ(Vantor_set_trigger_edge(handle, edge), SUCCESS);
        ASSERT_EQ(Vantor_set_trigger_level(handle, level), SUCCESS);
        ASSERT_EQ(Vantor_set_trigger_delay_us(handle, delayUs), SUCCESS);
    }
};

struct TriggerCase {
    TriggerEdge edge;
    double level;
    double delayUs;
};

std::ostream& operator<<(std::ostream& out, const TriggerCase& c) {
    return out << (c.edge == RISING_EDGE ? "rising" : "falling") << " through " << c.level << " V, delay "
               << c.delayUs << " us";
}

class TriggerPlacementTest : public TriggeredSweepTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerPlacementTest, TheCrossingSitsDelayIntoTheSweep) {
    // A1: 4 V bipolar sine at 50 Hz, 200 samples a period at 100 us.
    start("unpaced,noise=0");
    switchInputsOn({1});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 100.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_unipolar(handle, 1, false), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, 50.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    const TriggerCase& c = GetParam();
    setTrigger(1, c.edge, c.level, c.delayUs);
    // Index of the sample at the crossing: a delay of 5000 us at 100 us a sample gives 50, and a
    // delay of 0 gives the first sample.
    const int at = static_cast<int>(c.delayUs / 100.0);
    for (int sweep = 0; sweep < 3; ++sweep) {
        SCOPED_TRACE("sweep " + std::to_string(sweep));
        const Taken taken = takeSweep(2000);
        EXPECT_EQ(taken.start, "triggered");
        const std::vector<double>& trace = taken.traces[0];
        ASSERT_EQ(trace.size(), 2000u);
        // Near 0 V the sine moves by about 0.126 V per sample, and near 3.9 V still by about 0.028
        // V. A tolerance of 0.01 V therefore pins the crossing to this very sample.
        EXPECT_NEAR(trace[at], c.level, 0.01);
        // The slope spans the neighbours on both sides, for instance samples 49 and 51. At index 0
        // there is no sample before, so it runs from the crossing to the next one.
        const double slope = trace[at + 1] - trace[at > 0 ? at - 1 : at];
        EXPECT_GT(c.edge == RISING_EDGE ? slope : -slope, 0.0);
    }
}

// The cases cover both edges, levels on either side of zero and close to the 4 V peak, and delays
// from none up to sample 500 of 2000.
INSTANTIATE_TEST_SUITE_P(
    EdgesLevelsDelays, TriggerPlacementTest,
    ::testing::Values(TriggerCase{RISING_EDGE, 0.0, 0.0}, TriggerCase{RISING_EDGE, 1.5, 5000.0},
                      TriggerCase{RISING_EDGE, -3.5, 800.0}, TriggerCase{FALLING_EDGE, -2.0, 2000.0},
                      TriggerCase{FALLING_EDGE, 1.0, 50000.0}, TriggerCase{FALLING_EDGE, 3.9, 0.0}));

TEST_F(TriggeredSweepTest, APulseOnAnotherInputTriggersTheSweep) {
    start("unpaced,noise=0");
    switchInputsOn({1, 3});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 10.0), SUCCESS);
    ASSERT_EQ(Vantor_set_P1_P2_frequencies_in_hz(handle, 100.0, 1.0), SUCCESS);
    // A 100 Hz period is 1000 samples at 10 us, of which 30 percent, or 300, are high and 700 low.
    // Either level therefore lasts longer than the 100 samples checked before the edge.
    ASSERT_EQ(Vantor_set_P1_P2_duty_percentages(handle, 30.0, 50.0), SUCCESS);
    ASSERT_EQ(Vantor_set_PX_on(handle, 1, true), SUCCESS);
    for (TriggerEdge edge : {RISING_EDGE, FALLING_EDGE}) {
        SCOPED_TRACE(edge == RISING_EDGE ? "rising" : "falling");
        // 1.65 V is halfway between the pulse's 0 V and 3.3 V.
        setTrigger(3, edge, 1.65, 1000.0);  // the edge 100 samples in
        const Taken taken = takeSweep(1000);
        EXPECT_EQ(taken.start, "triggered");
        const std::vector<double>& pulse = taken.traces[2];
        const double before = edge == RISING_EDGE ? 0.0 : 3.3;
        const double after = edge == RISING_EDGE ? 3.3 : 0.0;
        EXPECT_NEAR(pulse[0], before, 0.01);
        EXPECT_NEAR(pulse[99], before, 0.01);
        // Sample 100 lies on the edge itself and is left out; its neighbours must already show the
        // levels before and after.
        EXPECT_NEAR(pulse[101], after, 0.01);
    }
}

TEST_F(TriggeredSweepTest, TheSourceNeedNotBeAnInputThatIsOn) {
    start("unpaced,noise=0");
    switchInputsOn({1});
    // Input 2 stays off while its signal runs, so the sweep holds no samples of the source that
    // triggers it.
    ASSERT_EQ(Vantor_set_AX_on(handle, 2, true), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 2, 1000.0), SUCCESS);
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 10.0), SUCCESS);
    setTrigger(2, RISING_EDGE, 0.5, 0.0);
    EXPECT_EQ(takeSweep(100).start, "triggered");
}

TEST_F(TriggeredSweepTest, WithNothingToTriggerOnTheSweepStartsByItself) {
    start("unpaced,noise=0");
    switchInputsOn({1});
    setTrigger(1, RISING_EDGE, 1.0, 0.0);  // the output is off: 0 V
    const Taken taken = takeSweep(500);
    EXPECT_EQ(taken.start, "auto");
    // The comparison is exact, which only works with the noise set to 0.
    EXPECT_EQ(taken.traces[0], std::vector<double>(500, 0.0));
}

TEST_F(TriggeredSweepTest, NoiseHoveringAtTheLevelDoesNotFireTheTrigger) {
    start("unpaced,seed=3");  // 2 mV of noise on 0 V, right at the level
    switchInputsOn({1});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 1.0), SUCCESS);
    // The noise crosses 0 V both ways again and again, so a plain comparison of neighbouring
    // samples would fire on either edge.
    for (TriggerEdge edge : {RISING_EDGE, FALLING_EDGE}) {
        setTrigger(1, edge, 0.0, 0.0);
        EXPECT_EQ(takeSweep(1000).start, "auto") << (edge == RISING_EDGE ? "rising" : "falling");
    }
}

TEST_F(TriggeredSweepTest, APacedSweepWithNothingToTriggerOnStartsAfterTheAutoWait) {
    // One sweep lasts 10 ms, so the wait is the 100 ms minimum.
    start("noise=0");
    switchInputsOn({1});
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 100.0), SUCCESS);
    setTrigger(1, RISING_EDGE, 1.0, 0.0);
    Request r = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &r, 100, 1), SUCCESS);
    // Asked straight after the request, while the wait for a trigger is still running.
    EXPECT_EQ(simState()["sweep"]["start"], "waiting");
    // The reading runs on a second thread so that the test can limit how long it takes. The lambda
    // is mutable because readLikeTheApp clears its request, here the lambda's own copy.
    auto sweep = std::async(std::launch::async, [this, r]() mutable { return readLikeTheApp(handle, r); });
    ASSERT_EQ(sweep.wait_for(10s), std::future_status::ready);
    const AppSweep read = sweep.get();
    EXPECT_EQ(read.ending, SUCCESS);
    EXPECT_EQ(read.traces[0].size(), 100u);
}

TEST_F(TriggeredSweepTest, WithTheTriggerOffASweepStartsAtOnce) {
    start("unpaced,noise=0");
    switchInputsOn({1});
    // No trigger setting is touched, so this relies on the trigger being off after a reset.
    EXPECT_EQ(takeSweep(10).start, "immediate");
}

}  // namespace
