// What each input sees: its wired output, through gain, level, clipping and the 12-bit
// converter, plus noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>

#include "simTestSupport.h"

namespace {

// The trace must not be empty, here and in lowest(): the end iterator would be dereferenced.
double highest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}
double lowest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Both counts are converted before dividing, as an integer division would give 0 for any share
// below one. When every sample passes, the result is exactly 1.0.
double fractionWhere(const std::vector<double>& v, const std::function<bool(double)>& test) {
    return static_cast<double>(std::count_if(v.begin(), v.end(), test)) / static_cast<double>(v.size());
}

// Without noise a trace depends on the settings alone, which is what lets these tests compare many
// voltages exactly.
class SignalTest : public SimTest {
protected:
    void SetUp() override { start("unpaced,noise=0"); }

    // Switches the output on last, with its shape, range and frequency already set. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void driveAnalog(int output, WaveType wave, bool unipolar, double amplitude, double hertz) {
        ASSERT_EQ(Vantor_set_AX_wave_type(handle, output, wave), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_unipolar(handle, output, unipolar), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_amplitude(handle, output, amplitude), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, output, hertz), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_on(handle, output, true), SUCCESS);
    }

    // Outside 0.25 to 5000 µs the interval would be clamped and the status would fail the
    // assertion.
    void setInterval(double microseconds) {
        ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, microseconds), SUCCESS);
    }
};

// Drives one output at a time with all four inputs recording, so crosstalk or swapped wiring shows
// on the inputs that should be flat.
TEST_F(SignalTest, EachInputSeesOnlyItsOwnOutput) {
    switchInputsOn({1, 2, 3, 4});
    setInterval(10.0);
    // Indexed like the traces: 0 and 1 are the analog outputs, 2 and 3 the pulse outputs.
    const std::function<void()> switchOn[] = {
        [&] { driveAnalog(1, SINE_WAVE, false, 3.0, 1000.0); },
        [&] { driveAnalog(2, TRIANGLE_WAVE, false, 3.0, 1000.0); },
        [&] { ASSERT_EQ(Vantor_set_PX_on(handle, 1, true), SUCCESS); },
        [&] { ASSERT_EQ(Vantor_set_PX_on(handle, 2, true), SUCCESS); },
    };
    ASSERT_EQ(Vantor_set_P1_P2_frequencies_in_hz(handle, 1000.0, 1000.0), SUCCESS);
    for (int output = 0; output < 4; ++output) {
        SCOPED_TRACE("output " + std::to_string(output + 1));
        ASSERT_EQ(Vantor_close(&handle), SUCCESS);  // back to everything off
        ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
        // The new session has lost the inputs, the interval and the pulse frequencies, so they are
        // set again in every round.
        switchInputsOn({1, 2, 3, 4});
        setInterval(10.0);
        ASSERT_EQ(Vantor_set_P1_P2_frequencies_in_hz(handle, 1000.0, 1000.0), SUCCESS);
        switchOn[output]();
        // 1000 samples at 10 µs are 10 ms, ten periods of each signal.
        const Traces traces = capture(1000);
        for (int input = 0; input < 4; ++input) {
            ASSERT_EQ(traces[input].size(), 1000u);
            if (input == output) {
                // The analog outputs swing 6 V from peak to peak and the pulses 3.3 V, so one
                // limit serves both.
                EXPECT_GT(highest(traces[input]) - lowest(traces[input]), 3.0);
            } else {
                // Exact, because 0 V lies on the converter's grid: at gain 1 and level 0 it is
                // code 2048, -5 + 2048 * 10 / 4096.
                EXPECT_EQ(highest(traces[input]), 0.0) << "input " << input + 1;
                EXPECT_EQ(lowest(traces[input]), 0.0) << "input " << input + 1;
            }
        }
    }
}

// The amplitude is the peak: a bipolar output of 3 V runs from -3 to 3 V, a unipolar one from 0 to
// 3 V, half the swing.
TEST_F(SignalTest, AnalogOutputsSpanTheirRange) {
    struct Case {
        WaveType wave;
        bool unipolar;
        double amplitude;
        double low;
        double high;
    };
    const Case cases[] = {
        {SINE_WAVE, false, 3.0, -3.0, 3.0},
        {SINE_WAVE, true, 3.0, 0.0, 3.0},
        {TRIANGLE_WAVE, false, 4.75, -4.75, 4.75},
        {TRIANGLE_WAVE, true, 0.5, 0.0, 0.5},
    };
    switchInputsOn({1});
    setInterval(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amplitude) + (c.unipolar ? " unipolar " : " bipolar ") +
                     (c.wave == SINE_WAVE ? "sine" : "triangle"));
        driveAnalog(1, c.wave, c.unipolar, c.amplitude, 1000.0);
        const std::vector<double> trace = capture(5000)[0];  // five periods
        // At gain 1 a converter step is 10 V / 4096, about 2.4 mV, so the tolerance is some four
        // steps.
        EXPECT_NEAR(lowest(trace), c.low, 0.01);
        EXPECT_NEAR(highest(trace), c.high, 0.01);
    }
}

// The share of samples whose change over ten samples is the triangle's constant slope.
double shareOnConstantSlope(const std::vector<double>& trace, double change) {
    int matching = 0;
    // Runs over size - 10 pairs, the divisor below, so the trace must be longer than ten samples.
    for (std::size_t k = 0; k + 10 < trace.size(); ++k) {
        // The inner fabs lets falling slopes count like rising ones. The 6 mV leave room for the
        // rounding of both samples to steps of 2.4 mV.
        matching += std::fabs(std::fabs(trace[k + 10] - trace[k]) - change) < 0.006 ? 1 : 0;
    }
    return static_cast<double>(matching) / static_cast<double>(trace.size() - 10);
}

TEST_F(SignalTest, TriangleRisesAndFallsInStraightLines) {
    switchInputsOn({1});
    setInterval(1.0);
    // 4 V bipolar at 1 kHz: 16 V per half period of 500 µs, 0.16 V per ten samples.
    driveAnalog(1, TRIANGLE_WAVE, false, 4.0, 1000.0);
    // From -4 to 4 V in 500 samples makes 0.016 V per sample. Pairs that straddle a peak change by
    // less, about ten in every 500, hence 0.95 and not 1.
    EXPECT_GT(shareOnConstantSlope(capture(2000)[0], 0.16), 0.95);
    driveAnalog(1, SINE_WAVE, false, 4.0, 1000.0);
    // The sine's change over ten samples varies between 0 and about 0.25 V and is near 0.16 V only
    // in passing.
    EXPECT_LT(shareOnConstantSlope(capture(2000)[0], 0.16), 0.5) << "a sine of the same size does not pass";
}

TEST_F(SignalTest, PulseOutputsAreHighForTheirDutyFraction) {
    switchInputsOn({3, 4});
    setInterval(1.0);
    ASSERT_EQ(Vantor_set_P1_P2_frequencies_in_hz(handle, 1000.0, 250.0), SUCCESS);
    ASSERT_EQ(Vantor_set_PX_on(handle, 1, true), SUCCESS);
    ASSERT_EQ(Vantor_set_PX_on(handle, 2, true), SUCCESS);
    // The two duties of a pair always differ, so swapped outputs fail. 0 and 100 % are levels that
    // never change.
    const std::pair<double, double> dutyPairs[] = {{25.0, 60.0}, {0.0, 100.0}, {90.0, 10.0}};
    for (const auto& [duty1, duty2] : dutyPairs) {
        SCOPED_TRACE(std::to_string(duty1) + " % and " + std::to_string(duty2) + " %");
        ASSERT_EQ(Vantor_set_P1_P2_duty_percentages(handle, duty1, duty2), SUCCESS);
        // Whole periods matter: a part of one would shift the share of high samples away from the
        // duty.
        const Traces traces = capture(12000);  // 12 and 3 whole periods
        // Trace indices: 2 is input 3, which sees P1, and 3 is input 4, which sees P2.
        for (const auto& [input, duty] : {std::pair{2, duty1}, std::pair{3, duty2}}) {
            const std::vector<double>& trace = traces[input];
            // One sample more or less per period of P1 is 1 in 1000, within the tolerance.
            EXPECT_NEAR(fractionWhere(trace, [](double v) { return v > 1.65; }), duty / 100.0, 0.002);
            // 3.3 V is not on the grid; the codes on either side of it give about 3.2983 and
            // 3.3008 V, both within 2 mV.
            EXPECT_EQ(fractionWhere(
                          trace, [](double v) { return std::fabs(v) < 0.002 || std::fabs(v - 3.3) < 0.002; }),
                      1.0)
                << "only 0 V and 3.3 V";
        }
    }
}

TEST_F(SignalTest, SamplesAreClippedToTheWindowAndQuantisedIn4096StepsAcrossIt) {
    struct Case {
        double gain;
        double level;
    };
    // The window is 10 V / gain wide and centred on the level. Gain 1 at level 0 holds the whole
    // sine, gain 5 at level 1 is 0 to 2 V and cuts both ends, and gain 1 at level -4 is -9 to 1 V
    // and cuts only the top.
    const Case cases[] = {{1.0, 0.0}, {2.0, 0.0}, {5.0, 1.0}, {20.0, -0.2}, {10.0, 3.0}, {1.0, -4.0}};
    switchInputsOn({1});
    setInterval(1.0);
    driveAnalog(1, SINE_WAVE, false, 4.75, 1000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE("gain " + std::to_string(c.gain) + " level " + std::to_string(c.level));
        ASSERT_EQ(Vantor_set_ChX_gain(handle, 1, c.gain), SUCCESS);
        ASSERT_EQ(Vantor_set_ChX_level(handle, 1, c.level), SUCCESS);
        const Window window = converterWindow(c.gain, c.level);
        // Codes run from 0 to 4095, so the highest voltage is one step below the window's upper
        // end: about 2.4988 V, not 2.5, at gain 2 and level 0.
        const double top = window.low + 4095 * window.step;
        const std::vector<double> trace = capture(2000)[0];
        for (double v : trace) {
            // Turns the voltage back into its code, which must be a whole number but for
            // floating-point rounding.
            const double code = (v - window.low) / window.step;
            ASSERT_NEAR(code, std::round(code), 1e-6) << v << " is not on the converter's grid";
            ASSERT_GE(code, -1e-6);
            ASSERT_LE(code, 4095 + 1e-6);
        }
        // The sine swings to ±4.75 V; where the window ends first, the trace sits on its edge.
        if (window.low > -4.75) {
            // Exact, as every clipped sample has code 0 and so the window's low end itself.
            EXPECT_EQ(lowest(trace), window.low);
        } else {
            EXPECT_NEAR(lowest(trace), -4.75, window.step);
        }
        if (top < 4.75) {
            EXPECT_EQ(highest(trace), top);
        } else {
            EXPECT_NEAR(highest(trace), 4.75, window.step);
        }
    }
}

// Separates the limit at the input from the clipping of the window: with the level at 5 V, only
// the former can hold a sample at 5 V.
TEST(InputRangeTest, NothingBeyondFiveVoltsReachesTheConverter) {
    // 1 V of noise on a 0..4.75 V swing goes well past 5 V; the window, 0..10 V, would not stop it.
    ASSERT_TRUE(vantor_sim::reset("unpaced,noise=1,seed=4"));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_level(handle, 1, 5.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.75), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, 100.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    Request request = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &request, 10000, 1), SUCCESS);
    const std::vector<double> trace = readLikeTheApp(handle, request).traces[0];
    // Exact, since 5 V is code 2048 of a window from 0 to 10 V.
    EXPECT_EQ(highest(trace), 5.0);
    // A good share of samples must sit on the limit, so a single reading that happens to be 5 V is
    // not enough.
    EXPECT_GT(fractionWhere(trace, [](double v) { return v == 5.0; }), 0.05);
    EXPECT_EQ(lowest(trace), 0.0) << "and below, the window's edge";
    Vantor_close(&handle);
}

using NoiseTest = SimTest;

// The start value 0.0 makes the sum a double; with a plain 0 it would be cut to an integer at each
// addition.
double rms(const std::vector<double>& v) {
    const double sumOfSquares = std::inner_product(v.begin(), v.end(), v.begin(), 0.0);
    return std::sqrt(sumOfSquares / static_cast<double>(v.size()));
}

TEST_F(NoiseTest, NoiseHasTheSetRmsAndRepeatsForTheSameSeed) {
    // Returns a value, so it uses EXPECT: an ASSERT compiles only in a function that returns void.
    // At gain 1 the steps of 2.4 mV would be coarser than the noise being measured.
    const auto quietInputAtGain20 = [this](const std::string& options) {
        start(options);
        switchInputsOn({1});
        EXPECT_EQ(Vantor_set_ChX_gain(handle, 1, 20.0), SUCCESS);  // 0.12 mV steps resolve it
        return capture(19200)[0];
    };
    const std::vector<double> first = quietInputAtGain20("unpaced,seed=11");
    const double mean = std::accumulate(first.begin(), first.end(), 0.0) / static_cast<double>(first.size());
    EXPECT_NEAR(rms(first), 0.002, 0.0001) << "2 mV rms by default";
    // For independent samples, the mean of 19200 values of 2 mV rms strays by about 0.014 mV, far
    // less than the 0.1 mV allowed.
    EXPECT_NEAR(mean, 0.0, 0.0001);
    EXPECT_NE(capture(19200)[0], first) << "each sweep has its own noise";

    Vantor_close(&handle);
    // Equal sample for sample, because both are the first sweep after a start with this seed; a
    // later sweep would differ.
    EXPECT_EQ(quietInputAtGain20("unpaced,seed=11"), first);
    Vantor_close(&handle);
    EXPECT_NE(quietInputAtGain20("unpaced,seed=12"), first);
    Vantor_close(&handle);
    // The tolerance is again 5 % of the set value.
    EXPECT_NEAR(rms(quietInputAtGain20("unpaced,seed=11,noise=0.01")), 0.01, 0.0005);
}

TEST(PhaseTest, FrequencyChangesDuringASweepKeepThePhaseContinuous) {
    // Paced, so that each change lands mid-sweep; a jump of phase at any of the twenty changes
    // would show as a step far larger than the steepest slope allows.
    ASSERT_TRUE(vantor_sim::reset("noise=0"));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 1, true), SUCCESS);
    // One sample per millisecond makes the sweep last 0.3 s, long enough to change the frequency
    // while it runs.
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 1000.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_unipolar(handle, 1, false), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, 5.0), SUCCESS);
    ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    Request request = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &request, 300, 1), SUCCESS);
    std::vector<double> trace;
    for (int index = 0; index < 300; ++index) {
        double volts = 0.0;
        ASSERT_EQ(Vantor_read_data(handle, request, 1, &volts), SUCCESS);
        trace.push_back(volts);
        // Changes after every 15th sample, in turn: to 25 Hz after index 14, back to 5 Hz after
        // 29, to 25 Hz after 44.
        if (index % 15 == 14) {
            ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, index % 30 == 14 ? 25.0 : 5.0), SUCCESS);
        }
    }
    // Steepest: 2π · 25 Hz · 4 V = 628 V/s, so 0.63 V per millisecond at most.
    double largestStep = 0.0;
    for (std::size_t k = 1; k < trace.size(); ++k) {
        largestStep = std::max(largestStep, std::fabs(trace[k] - trace[k - 1]));
    }
    // The margin above 0.63 V covers the rounding to converter steps of 2.4 mV. A jump of phase
    // could be as large as the whole swing of 8 V.
    EXPECT_LT(largestStep, 0.65);
    // A flat trace would pass the check on steps, so at least half of the swing must be seen.
    EXPECT_GT(highest(trace) - lowest(trace), 4.0) << "the signal did move";
    Vantor_release_request(handle, &request);
    Vantor_close(&handle);
}

}  // namespace
