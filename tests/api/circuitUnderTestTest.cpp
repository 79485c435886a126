// Circuits under test: what the `dut` command and VANTOR_SIM accept, and what an input wired
// through each circuit reads through the C API, against the circuit's closed-form H(jw), in
// steady state and while it settles after a change.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyticCircuits.h"
#include "frequencyResponse.h"
#include "simTestSupport.h"

namespace {

using nlohmann::json;

// Each command is compared with the state as JSON, where suffixes have become plain numbers: 1k
// shows as 1000.0 and 2.5M as 2.5e6.
TEST(CircuitCommand, AcceptsEachKindAndTheStateShowsIt) {
    ASSERT_TRUE(vantor_sim::reset(""));
    struct Case {
        std::string command;
        json shown;
    };
    const Case cases[] = {
        {"dut 2 a1 lowpass 1k", {{"output", "a1"}, {"kind", "lowpass"}, {"fc", 1000.0}}},
        {"dut 1 a2 highpass 2.5M", {{"output", "a2"}, {"kind", "highpass"}, {"fc", 2.5e6}}},
        {"dut 3 a1 lowpass2 2k 0.707",
         {{"output", "a1"}, {"kind", "lowpass2"}, {"f0", 2000.0}, {"q", 0.707}}},
        {"dut 4 a2 bandpass 1k 5", {{"output", "a2"}, {"kind", "bandpass"}, {"f0", 1000.0}, {"q", 5.0}}},
        {"dut 2 a1 notch 50 10", {{"output", "a1"}, {"kind", "notch"}, {"f0", 50.0}, {"q", 10.0}}},
        {"dut 2 a1 amp -10 20k", {{"output", "a1"}, {"kind", "amp"}, {"gain", -10.0}, {"fp", 20000.0}}},
        {"dut 2 a2 delay 0.001", {{"output", "a2"}, {"kind", "delay"}, {"seconds", 0.001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(vantor_sim::command(c.command), "ok");
        // The input is the single digit after "dut ", at index 4, and the state's array counts
        // from zero: "dut 2 ..." is looked up at index 1.
        const int input = c.command[4] - '0';
        // The whole object is compared, so an extra or a missing key fails as well as a wrong
        // value.
        EXPECT_EQ(simState()["dut"][input - 1], c.shown);
    }
    EXPECT_EQ(vantor_sim::command("dut 2 off"), "ok");
    EXPECT_TRUE(simState()["dut"][1].is_null());
}

TEST(CircuitCommand, RefusesMalformedLinesChangingNothing) {
    ASSERT_TRUE(vantor_sim::reset(""));
    // One circuit is set beforehand so that a refused line which cleared or replaced something
    // would show. The last line of the list, "dut 3 off now", names this very input.
    ASSERT_EQ(vantor_sim::command("dut 3 a2 highpass 50"), "ok");
    const json before = simState()["dut"];
    for (const char* line : {"dut",
                             "dut 5 a1 lowpass 1k",
                             "dut 0 off",
                             "dut 1.5 off",
                             "dut 2 a3 lowpass 1k",
                             "dut 2 a1",
                             "dut 2 a1 lowpass",
                             "dut 2 a1 lowpass 0",
                             "dut 2 a1 lowpass -1k",
                             "dut 2 a1 lowpass 1x",
                             "dut 2 a1 lowpass 1k 2",
                             "dut 2 a1 bandpass 1k",
                             "dut 2 a1 bandpass 1k 0",
                             "dut 2 a1 notch 1k 1001",
                             "dut 2 a1 amp 0 1k",
                             "dut 2 a1 delay 11",
                             "dut 2 a1 delay -1",
                             "dut 2 a1 wobble 1k",
                             "dut 2 of",
                             "dut 3 off now"}) {
        SCOPED_TRACE(line);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the answer begins with "error: ".
        EXPECT_EQ(vantor_sim::command(line).rfind("error: ", 0), 0u);
        EXPECT_EQ(simState()["dut"], before);
    }
}

TEST(CircuitCommand, SetAtStartThroughTheOptionsAndKeptByOpen) {
    // The key dut may be repeated, once per input, and its value holds spaces; only commas
    // separate the options.
    ASSERT_TRUE(vantor_sim::reset("noise=0,dut=2 a1 lowpass 1k,dut=4 a2 delay 0.002"));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    // The state is read after the open, which shows that opening the instrument does not clear
    // circuits set before it.
    const json dut = simState()["dut"];
    EXPECT_EQ(dut[1]["kind"], "lowpass");
    EXPECT_EQ(dut[3]["seconds"], 0.002);
    EXPECT_TRUE(dut[0].is_null());
    EXPECT_EQ(Vantor_close(&handle), SUCCESS);
    // A malformed circuit makes the whole reset report failure, both for an unknown kind and for a
    // missing frequency.
    EXPECT_FALSE(vantor_sim::reset("dut=2 a1 wobble 1k"));
    EXPECT_FALSE(vantor_sim::reset("dut=2 a1 lowpass"));
}

TEST(CircuitCommand, APatternAndACircuitReplaceEachOther) {
    ASSERT_TRUE(vantor_sim::reset("unpaced,noise=0"));
    ASSERT_EQ(vantor_sim::command("dut 3 a1 lowpass 1k"), "ok");
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hi"), "ok");
    EXPECT_TRUE(simState()["dut"][2].is_null());
    ASSERT_EQ(vantor_sim::command("dut 3 a1 lowpass 1k"), "ok");
    EXPECT_EQ(simState()["dut"][2]["kind"], "lowpass");
    // The input sees A1 through the circuit, not the idle-high line: A1 is off, so 0 V.
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_EQ(Vantor_set_ChX_on(handle, 3, true), SUCCESS);
    Request request = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &request, 100, 1), SUCCESS);
    const AppSweep sweep = readLikeTheApp(handle, request);
    ASSERT_EQ(sweep.traces[2].size(), 100u);
    // With noise=0 the reading can be compared with 0.0 exactly. An idle-high line left over from
    // the pattern would read above that.
    for (const double volts : sweep.traces[2]) {
        ASSERT_EQ(volts, 0.0);
    }
    Vantor_clean(&handle);
}

/// Drives A1, reads input 1 (A1 itself) and input 2 (A1 through the circuit) over whole
/// periods, and measures the response as tones.
class CircuitResponse : public SimTest {
protected:
    // Input 1 is the reference for input 2, so both must be on, and A1 must be running before a
    // test measures anything. The circuit itself is left to each test.
    void SetUp() override {
        // Fast virtual time, so that a short real wait lets any circuit here settle.
        start("unpaced,noise=0,speed=1000");
        switchInputsOn({1, 2});
        ASSERT_EQ(Vantor_set_AX_unipolar(handle, 1, false), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 2.0), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
    }

    // Only changes the setting. The circuit still carries its response to the old one afterwards,
    // so a steady-state test must call settle() before it captures.
    void drive(double hertz, WaveType wave = SINE_WAVE) {
        ASSERT_EQ(Vantor_set_AX_wave_type(handle, 1, wave), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, hertz), SUCCESS);
    }

    // This short wait relies on speed=1000 from SetUp. The last test restarts without that option
    // and sleeps for longer times of its own.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    /// `cycles` periods of `hertz` in `samples` samples.
    Traces take(double hertz, int cycles, int samples) {
        // The interval is chosen so that the samples span whole periods: 20 cycles of 20 Hz in
        // 4000 samples give 250 us. Callers work out the same interval in seconds for measured(),
        // and the two must agree.
        EXPECT_EQ(Vantor_set_time_between_samples_in_us(handle, cycles / (hertz * samples) * 1e6), SUCCESS);
        return capture(samples);
    }

    /// The response at `hertz` over the capture: the tone on input 2 over the tone on input 1.
    static std::complex<double> measured(const Traces& traces, double hertz, double intervalS,
                                         double multiple = 1.0) {
        // Both tones come from the same capture, so the drive's amplitude and its phase at the
        // first sample cancel in the quotient. What remains is the circuit's gain and phase as one
        // complex number. `multiple` selects a harmonic of `hertz` instead of the fundamental.
        const ToneEstimate x = EstimateTone(traces[0], intervalS, hertz * multiple, true);
        const ToneEstimate y = EstimateTone(traces[1], intervalS, hertz * multiple, true);
        return y.phasor / x.phasor;
    }
};

TEST_F(CircuitResponse, SinesInSteadyStateFollowTheClosedForm) {
    constexpr int kCycles = 20;
    constexpr int kSamples = 4000;
    for (const analytic::NamedCircuit& circuit : analytic::EachKind()) {
        // Each command replaces the circuit of the round before on input 2; A1 keeps running
        // throughout.
        ASSERT_EQ(vantor_sim::command("dut 2 a1 " + circuit.command), "ok");
        for (const double hertz : {20.0, 300.0, 1000.0, 2500.0, 15000.0}) {
            SCOPED_TRACE(circuit.command + " at " + std::to_string(hertz) + " Hz");
            drive(hertz);
            settle();
            const Traces traces = take(hertz, kCycles, kSamples);
            const std::complex<double> expected = circuit.h(hertz);
            // 0.05 is a gain of about -26 dB, which the bandpass, notch and filter stop bands may
            // fall below.
            if (std::abs(expected) < 0.05) {
                continue;  // a few converter steps: no fair test of the circuit
            }
            const std::complex<double> h = measured(traces, hertz, kCycles / (hertz * kSamples));
            // 0.02 dB is about 0.23 % of the gain.
            EXPECT_NEAR(analytic::GainDb(h), analytic::GainDb(expected), 0.02);
            // The phases are compared through their difference, since 179.9 and -179.9 degrees are
            // only 0.2 apart.
            EXPECT_NEAR(analytic::PhaseDifferenceDeg(analytic::PhaseDeg(h), analytic::PhaseDeg(expected)),
                        0.0, 0.2);
        }
    }
}

// A symmetric triangle holds only odd harmonics, falling as 1/k^2: the seventh, at 2100 Hz here,
// has 1/49 of the fundamental. One capture thus tests the circuit at four frequencies.
TEST_F(CircuitResponse, TheTriangleReachesTheInputThroughItsHarmonics) {
    constexpr double kHertz = 300.0;
    constexpr int kCycles = 10;
    constexpr int kSamples = 6000;
    for (const analytic::NamedCircuit& circuit : analytic::EachKind()) {
        SCOPED_TRACE(circuit.command);
        ASSERT_EQ(vantor_sim::command("dut 2 a1 " + circuit.command), "ok");
        drive(kHertz, TRIANGLE_WAVE);
        settle();
        const Traces traces = take(kHertz, kCycles, kSamples);
        for (const double harmonic : {1.0, 3.0, 5.0, 7.0}) {
            const std::complex<double> expected = circuit.h(kHertz * harmonic);
            if (std::abs(expected) < 0.1) {
                continue;
            }
            const std::complex<double> h = measured(traces, kHertz, kCycles / (kHertz * kSamples), harmonic);
            // The higher harmonics are small (1/k^2), so the converter's steps weigh more.
            EXPECT_NEAR(std::abs(h), std::abs(expected), 0.005 * harmonic * harmonic)
                << "harmonic " << harmonic;
            // Both tolerances grow with k^2, as the tone shrinks by that factor: the phase may be
            // off by 0.3 degrees at the fundamental and by 14.7 at the seventh harmonic, the gain
            // by 0.005 and 0.245.
            EXPECT_NEAR(analytic::PhaseDifferenceDeg(analytic::PhaseDeg(h), analytic::PhaseDeg(expected)),
                        0.0, 0.3 * harmonic * harmonic)
                << "harmonic " << harmonic;
        }
    }
}

TEST_F(CircuitResponse, ADelayShiftsTheTriangleSampleForSample) {
    ASSERT_EQ(vantor_sim::command("dut 2 a1 delay 0.0005"), "ok");
    drive(300.0, TRIANGLE_WAVE);
    settle();
    // The interval must divide the delay evenly; otherwise the shifted samples would fall between
    // those of input 1 and could not be compared one by one.
    ASSERT_EQ(Vantor_set_time_between_samples_in_us(handle, 5.0), SUCCESS);
    const Traces traces = capture(3000);
    constexpr int kShift = 100;  // 500 us in 5 us samples
    // Input 2's first 100 samples are left out, because what they repeat was on A1 before the
    // capture began. 2900 pairs remain.
    for (int i = 0; i + kShift < 3000; ++i) {
        ASSERT_NEAR(traces[1][i + kShift], traces[0][i], 1e-9) << "sample " << i;
    }
}

TEST_F(CircuitResponse, AfterAChangeTheOutputSettlesWithTheCircuitsTimeConstant) {
    // tau = 1 / (2 pi 10 Hz) = 15.9 ms; in real time, a capture of 10 ms begun at once sees
    // the response to the old setting as well, one begun 20 tau later sees only the new.
    const analytic::Response h = analytic::Lowpass(10.0);
    // Both changes end at 100 Hz, so h(100) is the expected response for either, whatever was set
    // before.
    struct Change {
        const char* what;
        double hertzBefore;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"frequency", 30.0, [&] { drive(100.0); }},
        {"amplitude", 100.0, [&] { ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 4.0), SUCCESS); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Starts afresh without speed=1000, because in fast virtual time the settling would be
        // over before the capture. The inputs and A1 are therefore set up again.
        start("unpaced,noise=0,dut=2 a1 lowpass 10");
        switchInputsOn({1, 2});
        ASSERT_EQ(Vantor_set_AX_unipolar(handle, 1, false), SUCCESS);
        ASSERT_EQ(Vantor_set_AX_amplitude(handle, 1, 2.0), SUCCESS);
        drive(change.hertzBefore);
        ASSERT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // 25 tau
        change.make();
        // One period of 100 Hz in 2000 samples, 5 us apart, makes the 10 ms capture. That is 0.63
        // tau, so about 53 % of the transient is still there at its end.
        const std::complex<double> early = measured(take(100.0, 1, 2000), 100.0, 1.0 / (100.0 * 2000));
        // The quotient minus one is the complex relative error, so a deviation in gain or in phase
        // counts. This check proves that the test can see an unsettled circuit at all.
        EXPECT_GT(std::abs(early / h(100.0) - 1.0), 0.05) << "read at once, the circuit looks settled";
        // 350 ms are 22 tau, after which nothing measurable is left of the old setting.
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        const std::complex<double> later = measured(take(100.0, 1, 2000), 100.0, 1.0 / (100.0 * 2000));
        EXPECT_NEAR(std::abs(later / h(100.0) - 1.0), 0.0, 0.003);
    }
}

}  // namespace
