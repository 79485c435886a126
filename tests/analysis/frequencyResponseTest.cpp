// The frequency response engine on sweeps made here from the closed-form response of each
// circuit, with and without noise, and its plan, estimator, markers and CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <complex>
#include <functional>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyticCircuits.h"
#include "frequencyResponse.h"

namespace {

using analytic::kPi;

// About 2.44 mV, so the 2 mV of noise used further down is a little less than one step.
constexpr double kStep = 10.0 / 4096;  // a converter step at gain 1

/// Plays the bench: a reference tone of amplitude `volts` and the circuit's response to it,
/// sampled as a capture plan says, with optional noise and converter steps.
class SyntheticBench {
public:
    // A normal distribution needs a standard deviation above zero, so a bench without noise gets
    // 1.0 as a filler; noisy_ then keeps Samples from ever drawing from it.
    SyntheticBench(analytic::Response h, double noiseRms, bool quantised)
        : h_(std::move(h)),
          noise_(0.0, noiseRms > 0.0 ? noiseRms : 1.0),
          noisy_(noiseRms > 0.0),
          quantised_(quantised) {}

    double volts = 2.0;
    /// Called with the captures taken since the frequency changed: a factor on the response,
    /// for a circuit that has not settled yet.
    std::function<std::complex<double>(int)> transient = [](int) { return 1.0; };

    // `gain` acts as a phasor: its magnitude scales the tone and its argument shifts it. A gain of
    // 1 gives the reference itself, and the same phase0 passed for reference and response cancels
    // in their ratio, which leaves the circuit's response.
    std::vector<double> Samples(const CaptureRequest& request, std::complex<double> gain, double phase0) {
        std::vector<double> v(static_cast<std::size_t>(request.capture.samples));
        const double dt = request.capture.intervalUs * 1e-6;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double angle = 2.0 * kPi * request.hertz * dt * static_cast<double>(i) + phase0;
            double value = volts * std::abs(gain) * std::cos(angle + std::arg(gain));
            if (noisy_) {
                // Each sample draws its own value, and the reference goes through here as well, so
                // in a noisy run both tones carry independent noise.
                value += noise_(random_);
            }
            // Rounding comes after the noise, as in a converter that sees signal and noise
            // together; a noiseless tone smaller than half a step would come out as zeros.
            v[i] = quantised_ ? std::round(value / kStep) * kStep : value;
        }
        return v;
    }

    /// Drives `sweep` to its end.
    void Run(FrequencyResponseSweep& sweep) {
        // No request has a negative frequency, so the first capture always counts as a change and
        // passes 0 to `transient`.
        double lastHertz = -1.0;
        int sinceChange = 0;
        while (const std::optional<CaptureRequest> request = sweep.NextRequest()) {
            // The exact comparison works because repeated captures of one point carry the same
            // frequency. The count goes 0, 1, 2 and so on within a point and returns to 0 at the
            // next one.
            sinceChange = request->hertz == lastHertz ? sinceChange + 1 : 0;
            lastHertz = request->hertz;
            waits.push_back(request->waitSeconds);
            // The phase depends on the point alone, so repeated captures of a point start alike:
            // 0.3 rad at point 0, 2.4 rad at point 3. An estimator that forgot to divide by the
            // reference would show these angles in its phase.
            const double phase0 = 0.7 * request->point + 0.3;  // the capture starts anywhere in a period
            const std::vector<double> reference = Samples(*request, 1.0, phase0);
            const std::vector<double> response =
                Samples(*request, h_(request->hertz) * transient(sinceChange), phase0);
            // One response per capture, matching the count of 1 given to the sweeps that Run
            // drives.
            sweep.CaptureArrived(reference, {response});
        }
    }

    // One entry per capture in order, over all points, so tests can compare the whole list of
    // requested waits.
    std::vector<double> waits;

private:
    analytic::Response h_;
    // The fixed seed makes each new bench repeat the same noise. The engine's numbers are set by
    // the C++ standard but those of normal_distribution are not, so the noisy tests see other
    // samples under another standard library.
    std::mt19937 random_{7};
    std::normal_distribution<double> noise_;
    bool noisy_;
    bool quantised_;
};

ResponseSettings Settings(double startHz, double stopHz, int perDecade) {
    ResponseSettings settings;
    settings.plan.startHz = startHz;
    settings.plan.stopHz = stopHz;
    settings.plan.pointsPerDecade = perDecade;
    return settings;
}

// Runs a whole sweep with one response and returns its points by value, since the sweep itself
// ends with this function. The two checks make each test that calls it also confirm that no
// planned frequency was left without a point.
std::vector<ResponsePoint> Sweep(const analytic::Response& h, const ResponseSettings& settings,
                                 double noiseRms = 0.0, bool quantised = false) {
    FrequencyResponseSweep sweep(settings, 1);
    SyntheticBench bench(h, noiseRms, quantised);
    bench.Run(sweep);
    EXPECT_TRUE(sweep.Finished());
    EXPECT_EQ(sweep.Points().size(), sweep.Frequencies().size());
    return sweep.Points();
}

TEST(FrequencyPlanTest, SpacesPointsFromStartToStop) {
    struct Case {
        FrequencyPlanSettings settings;
        std::size_t count;
    };
    // The count is the number of steps, rounded up, plus one: 10 Hz to 20 kHz is 3.301 decades, at
    // 10 per decade 33.01 steps, so 34 steps and 35 points. Exactly two decades give 20 steps and
    // 21 points. Where the last field is not 0 it sets the count directly.
    const Case cases[] = {
        {{10.0, 20000.0, FrequencySpacing::Logarithmic, 10, 0}, 35},  // 3.3 decades, no step over 1/10
        {{100.0, 10000.0, FrequencySpacing::Logarithmic, 10, 0}, 21},
        {{0.1, 25000.0, FrequencySpacing::Logarithmic, 0, 50}, 50},
        {{1000.0, 2000.0, FrequencySpacing::Linear, 0, 11}, 11},
    };
    for (const Case& c : cases) {
        const std::vector<double> hertz = FrequencyPlan(c.settings);
        ASSERT_EQ(hertz.size(), c.count) << c.settings.startHz << " to " << c.settings.stopHz;
        EXPECT_DOUBLE_EQ(hertz.front(), c.settings.startHz);
        EXPECT_DOUBLE_EQ(hertz.back(), c.settings.stopHz);
        // Starts at 2 because the first step is the yardstick for the logarithmic ones: each later
        // ratio must equal hertz[1] / hertz[0].
        for (std::size_t i = 2; i < hertz.size(); ++i) {
            if (c.settings.spacing == FrequencySpacing::Logarithmic) {
                EXPECT_NEAR(hertz[i] / hertz[i - 1], hertz[1] / hertz[0], 1e-9);
                if (c.settings.points == 0) {
                    EXPECT_LE(std::log10(hertz[i] / hertz[i - 1]), 1.0 / c.settings.pointsPerDecade + 1e-12);
                }
            } else {
                // The 100 Hz belongs to the one linear case, 1000 to 2000 Hz in 11 points; another
                // linear case would need its own step here.
                EXPECT_NEAR(hertz[i] - hertz[i - 1], 100.0, 1e-9);
            }
        }
    }
}

TEST(FrequencyPlanTest, RefusesSettingsOutOfRange) {
    const FrequencyPlanSettings refused[] = {
        {20000.0, 10.0, FrequencySpacing::Logarithmic, 10, 0},  // start above stop
        {1000.0, 1000.0, FrequencySpacing::Logarithmic, 10, 0},
        {0.05, 1000.0, FrequencySpacing::Logarithmic, 10, 0},  // below what the outputs make
        {10.0, 30000.0, FrequencySpacing::Logarithmic, 10, 0},
        {10.0, 1000.0, FrequencySpacing::Logarithmic, 0, 0},  // no density, no count
        {10.0, 1000.0, FrequencySpacing::Linear, 10, 0},      // a density means nothing on a linear scale
        {10.0, 1000.0, FrequencySpacing::Linear, 0, 1},
        {std::nan(""), 1000.0, FrequencySpacing::Logarithmic, 10, 0},
    };
    // A bad plan has to be refused at each of three entrances: the plan comes back empty, the
    // settings check returns a message, and a sweep built from it asks for no capture.
    for (const FrequencyPlanSettings& settings : refused) {
        EXPECT_TRUE(FrequencyPlan(settings).empty()) << settings.startHz << " to " << settings.stopHz;
        ResponseSettings whole;
        // Only the plan differs from the defaults, and the last check of this test shows the
        // defaults pass, so the refusal can come from nothing but the plan.
        whole.plan = settings;
        EXPECT_FALSE(CheckResponseSettings(whole).empty());
        EXPECT_FALSE(FrequencyResponseSweep(whole, 1).NextRequest());
    }
    ResponseSettings averaging;
    averaging.averages = 0;
    EXPECT_FALSE(CheckResponseSettings(averaging).empty());
    EXPECT_TRUE(CheckResponseSettings(ResponseSettings{}).empty());
}

TEST(CapturePlanTest, HoldsWholePeriodsWithinTheInstrumentsLimits) {
    const CaptureLimits limits;
    const CaptureTargets targets;
    // Both ends of the permitted range are here, 0.1 Hz and 25 kHz, with values between them such
    // as 7777.7 whose period is no round number of microseconds.
    for (const double hertz : {0.1, 0.37, 1.0, 10.0, 123.456, 1000.0, 7777.7, 20000.0, 25000.0}) {
        const CapturePlan plan = PlanCapture(hertz, targets, limits);
        SCOPED_TRACE(hertz);
        EXPECT_TRUE(plan.coherent);
        EXPECT_GE(plan.intervalUs, limits.shortestIntervalUs);
        EXPECT_LE(plan.intervalUs, limits.longestIntervalUs);
        EXPECT_GE(plan.samples, 16);
        EXPECT_LE(plan.samples, limits.mostSamples);
        const double cycles = plan.samples * plan.intervalUs * 1e-6 * hertz;
        // The tolerance grows with the count, since rounding in the product does too: 1e-8 of a
        // cycle at 10 cycles, 1e-6 at 1000.
        EXPECT_NEAR(cycles, std::round(cycles), 1e-9 * cycles);
        EXPECT_DOUBLE_EQ(plan.cycles, std::round(cycles));
        EXPECT_GE(plan.samples / plan.cycles, 8.0);  // well sampled
    }
}

/// The program's time bases with two inputs on: 12 divisions of samples at half the table's
/// interval.
CaptureLimits TimeBaseTable() {
    // The two arrays are paired by index and the loop's 17 is their common length, so a new time
    // base needs an entry in both and a new bound.
    const int microsecondsPerDivision[] = {2000000, 1000000, 500000, 200000, 100000, 50000,
                                           20000,   10000,   5000,   2000,   1000,   500,
                                           200,     100,     50,     20,     10};
    const int samplesPerDivision[] = {400, 400, 400, 400, 200, 200, 50, 50, 50,
                                      50,  50,  50,  50,  50,  50,  20, 10};
    CaptureLimits table;
    for (int i = 0; i < 17; ++i) {
        // 2000 us per division with 50 samples gives 2000 / 50 / 2 = 20 us between 600 samples.
        // The first division is between ints and is exact for all 17 rows; a row with a fractional
        // quotient would lose the fraction before the halving.
        table.allowedCaptures.push_back(
            {microsecondsPerDivision[i] / samplesPerDivision[i] / 2.0, 12 * samplesPerDivision[i]});
    }
    return table;
}

TEST(CapturePlanTest, ATimeBaseTableFallsBackToTheSineFit) {
    const CaptureLimits table = TimeBaseTable();
    const CapturePlan plan = PlanCapture(1234.5, CaptureTargets{}, table);
    EXPECT_FALSE(plan.coherent);
    // 2 ms/div with two inputs on, 600 samples 20 us apart: the shortest of the table's sweeps
    // that holds the 10 ms asked for.
    EXPECT_EQ(plan.samples, 600);
    EXPECT_DOUBLE_EQ(plan.intervalUs, 20.0);
    // 14.814 cycles in 12 ms: not a whole number, which is why the plan is not coherent.
    EXPECT_NEAR(plan.cycles, 1234.5 * 0.012, 1e-9);
    // A tone the table cannot hold whole periods of is still measured exactly by the fit.
    CaptureRequest request{0, 1234.5, plan, 0.0};
    // Samples takes its gain as an argument, so the low-pass handed to this bench plays no part;
    // it is there because the constructor wants a circuit.
    SyntheticBench bench(analytic::Lowpass(1000.0), 0.0, false);
    const ToneEstimate fit =
        EstimateTone(bench.Samples(request, {0.25, -0.5}, 0.4), plan.intervalUs * 1e-6, 1234.5, false);
    // The phasor is that of the tone itself, not a ratio, so the bench's 2 V and the start phase
    // both remain in it: magnitude 2 x 0.559 = 1.118 and angle -1.107 + 0.4 = -0.707 rad.
    EXPECT_NEAR(std::abs(fit.phasor), 2.0 * std::abs(std::complex<double>(0.25, -0.5)), 1e-9);
    EXPECT_NEAR(std::arg(fit.phasor), std::arg(std::complex<double>(0.25, -0.5)) + 0.4, 1e-9);
    EXPECT_LT(fit.residualRms, 1e-9);

    // Whole sweeps through the table match the circuit as the coherent ones do.
    ResponseSettings settings = Settings(10.0, 20000.0, 10);
    settings.limits = table;
    const analytic::Response h = analytic::Lowpass(1000.0);
    for (const ResponsePoint& point : Sweep(h, settings)) {
        EXPECT_NEAR(point.responses[0].gainDb, analytic::GainDb(h(point.hertz)), 0.05)
            << point.hertz << " Hz";
        // A plain difference will do here: a first-order low-pass stays between 0 and -90 degrees,
        // far from the wrap at 180.
        EXPECT_NEAR(point.responses[0].phaseDeg, analytic::PhaseDeg(h(point.hertz)), 0.5)
            << point.hertz << " Hz";
    }
    // A table too slow for the top of the sweep is refused before it starts.
    settings.limits.allowedCaptures = {{100.0, 600}};
    EXPECT_FALSE(CheckResponseSettings(settings).empty());
    EXPECT_FALSE(FrequencyResponseSweep(settings, 1).NextRequest());
}

TEST(ToneEstimateTest, TheSingleBinDftNeedsWholePeriodsTheFitDoesNot) {
    const double dt = 1e-4;
    const int n = 1000;
    // 1000 samples 0.1 ms apart last 0.1 s, so the tones are 100 Hz and 103.7 Hz. Over the second
    // one's unfinished period the offset of 0.3 and the tone's own mirror image no longer sum to
    // zero in the single bin, while the fit solves for offset and tone together.
    for (const double cycles : {10.0, 10.37}) {
        const double hertz = cycles / (n * dt);
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) {
            v[i] = 0.3 + 1.5 * std::cos(2.0 * kPi * hertz * i * dt - 1.0);
        }
        const ToneEstimate fit = EstimateTone(v, dt, hertz, false);
        const ToneEstimate dft = EstimateTone(v, dt, hertz, true);
        SCOPED_TRACE(cycles);
        EXPECT_NEAR(std::abs(fit.phasor - std::polar(1.5, -1.0)), 0.0, 1e-9);
        EXPECT_NEAR(fit.offset, 0.3, 1e-9);
        if (cycles == std::round(cycles)) {
            EXPECT_NEAR(std::abs(dft.phasor - std::polar(1.5, -1.0)), 0.0, 1e-9);
        } else {
            // A lower bound on the error: it proves that the last argument really selects another
            // method and that the coherent flag of a plan matters.
            EXPECT_GT(std::abs(dft.phasor - std::polar(1.5, -1.0)), 1e-3);
        }
    }
}

TEST(FrequencyResponseTest, MatchesEachCircuitWithoutNoise) {
    for (const analytic::NamedCircuit& circuit : analytic::EachKind()) {
        SCOPED_TRACE(circuit.command);
        const std::vector<ResponsePoint> points = Sweep(circuit.h, Settings(10.0, 20000.0, 10));
        for (const ResponsePoint& point : points) {
            const std::complex<double> expected = circuit.h(point.hertz);
            if (std::abs(expected) < 1e-3) {
                continue;  // the notch's null has no phase to speak of
            }
            const ResponseValue& value = point.responses[0];
            EXPECT_NEAR(value.gainDb, analytic::GainDb(expected), 0.05) << point.hertz << " Hz";
            // The delay of 0.1 ms turns the phase by 720 degrees at 20 kHz, and angles near the
            // wrap can read 179.9 in one place and -179.9 in the other. Taken modulo 360 those two
            // differ by 0.2.
            EXPECT_NEAR(analytic::PhaseDifferenceDeg(value.phaseDeg, analytic::PhaseDeg(expected)), 0.0, 0.5)
                << point.hertz << " Hz";
            EXPECT_TRUE(point.settled);
            EXPECT_FALSE(value.lowSnr);
        }
    }
}

TEST(FrequencyResponseTest, NoisyPointsLieWithinTheirStatedErrorAndWeakOnesAreMarked) {
    // 2 mV of noise and converter steps, as the instrument's inputs have.
    ResponseSettings settings = Settings(10.0, 20000.0, 10);
    settings.averages = 4;
    settings.lowestSnrDb = 10.0;
    for (const analytic::NamedCircuit& circuit : analytic::EachKind()) {
        SCOPED_TRACE(circuit.command);
        for (const ResponsePoint& point : Sweep(circuit.h, settings, 0.002, true)) {
            const std::complex<double> expected = circuit.h(point.hertz);
            const ResponseValue& value = point.responses[0];
            if (value.lowSnr) {
                // With 2 V of drive, a response of 0.01 is 20 mV, ten times the noise. A marked
                // point must be weaker than that, so the engine cannot pass this test by marking
                // everything.
                EXPECT_LT(std::abs(expected), 0.01) << point.hertz << " Hz is strong but marked";
                continue;
            }
            EXPECT_EQ(point.averages, 4);
            EXPECT_LT(value.gainErrorDb(), 0.5);
            // Four standard errors, plus what the converter's steps add that no noise explains.
            const double gainTolerance = 4.0 * value.gainErrorDb() + 0.02;
            EXPECT_NEAR(value.gainDb, analytic::GainDb(expected), gainTolerance) << point.hertz << " Hz";
            EXPECT_NEAR(analytic::PhaseDifferenceDeg(value.phaseDeg, analytic::PhaseDeg(expected)), 0.0,
                        4.0 * value.phaseErrorDeg() + 0.15)
                << point.hertz << " Hz";
        }
    }
    // A response of tens of microvolts under 2 mV of noise is marked, never passed as clean.
    for (const ResponsePoint& point : Sweep(analytic::Highpass(1e6), Settings(10.0, 100.0, 5), 0.002, true)) {
        EXPECT_TRUE(point.responses[0].lowSnr) << point.hertz << " Hz";
        EXPECT_LT(point.responses[0].snrDb, 0.0);
    }
}

TEST(FrequencyResponseTest, FirstOrderCornerAndSlope) {
    const std::vector<ResponsePoint> corner = Sweep(analytic::Lowpass(1000.0), Settings(100.0, 10000.0, 10));
    ASSERT_EQ(corner.size(), 21u);
    // Ten steps of a tenth of a decade from 100 Hz end at 1000 Hz, the corner itself, where 1 / (1
    // + j) gives -3.0103 dB and -45 degrees.
    ASSERT_NEAR(corner[10].hertz, 1000.0, 1e-9);
    EXPECT_NEAR(corner[10].responses[0].gainDb, -3.0103, 0.01);
    EXPECT_NEAR(corner[10].responses[0].phaseDeg, -45.0, 0.1);

    std::vector<double> hertz, gain, phase;
    for (const ResponsePoint& p : corner) {
        hertz.push_back(p.hertz);
        gain.push_back(p.responses[0].gainDb);
        phase.push_back(p.responses[0].phaseDeg);
    }
    const ResponseMarkers markers = FindMarkers(hertz, gain, phase);
    // 3.01 dB under the sweep's top, which at 100 Hz is already a little under 0 dB.
    const double expectedCorner = 1000.0 * std::sqrt(std::pow(10.0, (3.0103 - gain.front()) / 10.0) - 1.0);
    ASSERT_TRUE(markers.upperCornerHz);
    EXPECT_NEAR(*markers.upperCornerHz, expectedCorner, 0.002 * expectedCorner);
    // The gain falls from the first point on, so nothing below the top is 3 dB down.
    EXPECT_FALSE(markers.lowerCornerHz);

    // A decade well above a 100 Hz corner falls by 20 dB.
    const std::vector<ResponsePoint> slope = Sweep(analytic::Lowpass(100.0), Settings(2000.0, 20000.0, 1));
    ASSERT_EQ(slope.size(), 2u);
    // The exact fall is 10 log10(40001 / 401) = 19.99 dB, which leaves most of the 0.05 dB to the
    // engine.
    EXPECT_NEAR(slope[1].responses[0].gainDb - slope[0].responses[0].gainDb, -20.0, 0.05);
}

TEST(FrequencyResponseTest, BandpassPeaksAtItsCentreWithWidthCentreOverQ) {
    const double f0 = 2000.0;
    const double q = 4.0;
    const std::vector<ResponsePoint> points = Sweep(analytic::Bandpass(f0, q), Settings(100.0, 20000.0, 40));
    std::vector<double> hertz, gain, phase;
    for (const ResponsePoint& p : points) {
        hertz.push_back(p.hertz);
        gain.push_back(p.responses[0].gainDb);
        phase.push_back(p.responses[0].phaseDeg);
    }
    const ResponseMarkers markers = FindMarkers(hertz, gain, phase);
    ASSERT_TRUE(markers.peakHz && markers.lowerCornerHz && markers.upperCornerHz);
    // Neighbouring points lie about 5.9 % apart and none falls on 2000 Hz; the nearest is over 2 %
    // away. A tolerance of 0.5 % therefore demands a peak interpolated between points, not the
    // highest point itself.
    EXPECT_NEAR(*markers.peakHz, f0, 0.005 * f0);
    EXPECT_NEAR(markers.peakDb, 0.0, 0.05);
    // The width is 2000 / 4 = 500 Hz and may be off by 5 Hz, much less than the spacing of the
    // points, so the corners must be interpolated too.
    EXPECT_NEAR(*markers.upperCornerHz - *markers.lowerCornerHz, f0 / q, 0.01 * f0 / q);
}

TEST(FrequencyResponseTest, GroupDelayOfAPureDelay) {
    // Between the last two points, about 4 kHz apart, 0.1 ms turns the phase by some 144 degrees.
    // That is under half a turn, so the step between neighbours has one reading; a delay beyond
    // about 0.125 ms would need a denser plan.
    for (const double seconds : {1e-4, 2.5e-5}) {
        for (const ResponsePoint& point : Sweep(analytic::Delay(seconds), Settings(10.0, 20000.0, 10))) {
            EXPECT_NEAR(point.responses[0].groupDelayS, seconds, 1e-4 * seconds) << point.hertz << " Hz";
        }
    }
}

TEST(FrequencyResponseTest, FirstOrderLowpassNyquistIsTheCircleAboutOneHalf) {
    for (const ResponsePoint& point : Sweep(analytic::Lowpass(1000.0), Settings(10.0, 20000.0, 10))) {
        const std::complex<double> h = point.responses[0].h;
        // With u = f / fc, H - 1/2 = (1 - ju) / (2 (1 + ju)), whose magnitude is 1/2 at any u. The
        // corner gives 0.5 - 0.5j, the lowest point of the circle; a negative imaginary part keeps
        // the curve in the lower half.
        EXPECT_NEAR(std::abs(h - 0.5), 0.5, 1e-4) << point.hertz << " Hz";
        EXPECT_LE(h.imag(), 0.0);
    }
}

TEST(FrequencyResponseTest, SettlingWaitsForTwoEstimatesToAgree) {
    ResponseSettings settings = Settings(100.0, 1000.0, 2);
    settings.settlingTolerance = 0.01;
    FrequencyResponseSweep sweep(settings, 1);
    SyntheticBench bench(analytic::Lowpass(500.0), 0.0, false);
    // What the last frequency left behind halves with each capture.
    bench.transient = [](int since) { return 1.0 + 0.5 * std::pow(0.5, since); };
    bench.Run(sweep);
    for (const ResponsePoint& point : sweep.Points()) {
        EXPECT_TRUE(point.settled);
        // Captures k - 1 and k differ by 0.5 / 2^k: 0.0156 at k = 5 is still over the 0.01
        // allowed, 0.0078 at k = 6 is under it. What is left then lifts the response by under 1 %,
        // within the tolerance below.
        EXPECT_GE(point.settlingCaptures, 6);  // 0.5 / 2^k steps below 1 % of |H|
        EXPECT_NEAR(std::abs(point.responses[0].h), std::abs(analytic::Lowpass(500.0)(point.hertz)), 0.01);
    }
    for (const double wait : bench.waits) {
        EXPECT_EQ(wait, 0.0);
    }

    // One that never settles is taken at the most captures and marked.
    settings.mostSettlingCaptures = 3;
    FrequencyResponseSweep restless(settings, 1);
    SyntheticBench drifting(analytic::Lowpass(500.0), 0.0, false);
    // The factor climbs 1.0, 1.1, 1.2, so neighbouring captures differ by about a tenth and never
    // come near the 1 % tolerance.
    drifting.transient = [](int since) { return 1.0 + 0.1 * since; };
    drifting.Run(restless);
    for (const ResponsePoint& point : restless.Points()) {
        EXPECT_FALSE(point.settled);
        EXPECT_EQ(point.settlingCaptures, 2);
    }
}

TEST(FrequencyResponseTest, FixedSettlingWaitsOnceAPointAndAveragesEveryCapture) {
    ResponseSettings settings = Settings(100.0, 1000.0, 2);
    settings.settling = SettlingMode::Fixed;
    settings.fixedSettlingSeconds = 0.25;
    settings.averages = 3;
    FrequencyResponseSweep sweep(settings, 1);
    SyntheticBench bench(analytic::Lowpass(500.0), 0.0, false);
    bench.Run(sweep);
    ASSERT_EQ(sweep.Points().size(), 3u);
    // One decade at two per decade makes three points with three captures each. The wait stands
    // before the first capture of a point only, since the later ones follow at an unchanged
    // frequency.
    EXPECT_EQ(bench.waits, (std::vector<double>{0.25, 0, 0, 0.25, 0, 0, 0.25, 0, 0}));
    for (const ResponsePoint& point : sweep.Points()) {
        EXPECT_EQ(point.averages, 3);
        EXPECT_EQ(point.settlingCaptures, 0);
    }
}

// One point at a frequency of its own: the sweep's settling and averaging,
// its plan (here start above stop) unused; a frequency out of range refused.
TEST(FrequencyResponseTest, ASinglePointIsSettledAveragedAndRefusedOutOfRange) {
    ResponseSettings settings = Settings(5000.0, 50.0, 10);
    settings.settling = SettlingMode::Fixed;
    settings.fixedSettlingSeconds = 0.2;
    settings.averages = 4;
    // The third argument sets the one frequency and replaces the plan; 5000 to 50 Hz would
    // otherwise leave the sweep empty.
    FrequencyResponseSweep sweep(settings, 1, 1000.0);
    ASSERT_EQ(sweep.Frequencies(), std::vector<double>{1000.0});
    SyntheticBench bench(analytic::Lowpass(1000.0), 0.0, true);
    bench.Run(sweep);
    ASSERT_EQ(sweep.Points().size(), 1u);
    EXPECT_EQ(bench.waits, (std::vector<double>{0.2, 0, 0, 0}));
    const ResponseValue& corner = sweep.Points()[0].responses[0];
    EXPECT_NEAR(corner.gainDb, -3.0103, 0.01);
    EXPECT_NEAR(corner.phaseDeg, -45.0, 0.1);
    EXPECT_EQ(sweep.Points()[0].averages, 4);

    // One value below the range, one just above it and one that is not a number. The loop after
    // this one shows that both limits, 0.1 and 25000 Hz, still belong to the range.
    for (const double hertz : {0.05, 25000.5, std::nan("")}) {
        SCOPED_TRACE(hertz);
        EXPECT_FALSE(CheckSinglePointSettings(settings, hertz).empty());
        EXPECT_TRUE(FrequencyResponseSweep(settings, 1, hertz).Frequencies().empty());
    }
    for (const double hertz : {0.1, 25000.0})
        EXPECT_EQ(CheckSinglePointSettings(settings, hertz), "") << hertz;
    // Ignoring the plan does not switch off the other checks: an average over no captures is still
    // refused.
    settings.averages = 0;
    EXPECT_NE(CheckSinglePointSettings(settings, 1000.0), "");
}

TEST(FrequencyResponseTest, VectorAveragingCancelsWhatMagnitudeAveragingKeeps) {
    // Noise as large as the response: averaged as vectors it falls away, averaged as
    // magnitudes it would lift the gain.
    ResponseSettings settings = Settings(1000.0, 2000.0, 1);
    settings.averages = 64;
    // Short captures keep a single estimate noisy enough for the averaging to matter. The shortest
    // duration is set to zero so that it cannot lengthen them again.
    settings.capture.samples = 256;
    settings.capture.shortestSeconds = 0.0;
    const std::vector<ResponsePoint> points = Sweep(analytic::Amp(0.002, 1e6), settings, 0.004, false);
    for (const ResponsePoint& point : points) {
        // The response is 0.002 x 2 V = 4 mV against 4 mV rms of noise. relativeError is a
        // fraction of the gain, so multiplying by 0.002 turns it into the units of |H|.
        EXPECT_NEAR(std::abs(point.responses[0].h), 0.002, 4.0 * point.responses[0].relativeError * 0.002);
    }
}

TEST(FrequencyResponseTest, StopKeepsThePointsTaken) {
    FrequencyResponseSweep sweep(Settings(10.0, 20000.0, 10), 2);
    SyntheticBench bench(analytic::Lowpass(1000.0), 0.0, false);
    // Five captures are far fewer than the plan's 35 points need, so Stop meets the sweep in the
    // middle.
    for (int i = 0; i < 5; ++i) {
        const std::optional<CaptureRequest> request = sweep.NextRequest();
        ASSERT_TRUE(request);
        const std::vector<double> reference = bench.Samples(*request, 1.0, 0.0);
        // The first response is the reference itself, so its gain must be 0 dB to rounding; the
        // second has half the amplitude, 20 log10(0.5) = -6.0206 dB. Distinct values also show
        // that the two responses are not swapped.
        sweep.CaptureArrived(reference, {reference, bench.Samples(*request, 0.5, 0.0)});
    }
    const std::size_t taken = sweep.Points().size();
    EXPECT_GE(taken, 2u);
    sweep.Stop();
    EXPECT_TRUE(sweep.Finished());
    EXPECT_FALSE(sweep.NextRequest());
    EXPECT_EQ(sweep.Points().size(), taken);
    for (const ResponsePoint& point : sweep.Points()) {
        ASSERT_EQ(point.responses.size(), 2u);
        EXPECT_NEAR(point.responses[0].gainDb, 0.0, 1e-9);
        EXPECT_NEAR(point.responses[1].gainDb, -6.0206, 1e-3);
    }
}

TEST(ResponseMarkersTest, GainAndPhaseMarginsOfALoopGain) {
    // K / (1 + s/p)^3 with K = 4, p = 1 kHz: the phase reaches -180 deg at p tan(60 deg), where
    // the gain is K / 8; the gain reaches 0 dB at p sqrt(K^(2/3) - 1).
    const double p = 1000.0;
    const double k = 4.0;
    std::vector<double> hertz, gain, phase;
    for (double f = 10.0; f <= 25000.0; f *= std::pow(10.0, 1.0 / 200)) {
        const std::complex<double> h = k / std::pow(1.0 + analytic::kJ * (f / p), 3);
        hertz.push_back(f);
        gain.push_back(analytic::GainDb(h));
        // Built from atan instead of the argument of h, which would jump from -180 to 180 at the
        // phase crossover. This phase runs on smoothly to about -263 degrees at the last
        // frequency.
        phase.push_back(-3.0 * std::atan(f / p) * 180.0 / kPi);
    }
    const ResponseMarkers markers = FindMarkers(hertz, gain, phase);
    ASSERT_TRUE(markers.phaseCrossoverHz && markers.gainMarginDb);
    // Worked out, the phase crossover is at 1732 Hz with a gain of 4 / 8, a margin of 6.02 dB. The
    // gain crossover is at 1233 Hz, where the three poles have turned 152.9 degrees and 27.1
    // remain.
    EXPECT_NEAR(*markers.phaseCrossoverHz, p * std::sqrt(3.0), 0.002 * p);
    EXPECT_NEAR(*markers.gainMarginDb, -20.0 * std::log10(k / 8.0), 0.01);
    const double crossover = p * std::sqrt(std::pow(k, 2.0 / 3.0) - 1.0);
    ASSERT_TRUE(markers.gainCrossoverHz && markers.phaseMarginDeg);
    EXPECT_NEAR(*markers.gainCrossoverHz, crossover, 0.002 * crossover);
    EXPECT_NEAR(*markers.phaseMarginDeg, 180.0 - 3.0 * std::atan(crossover / p) * 180.0 / kPi, 0.05);

    // Empty input must give empty markers, not a read of a first element that is not there.
    const ResponseMarkers none = FindMarkers({}, {}, {});
    EXPECT_FALSE(none.peakHz);
}

TEST(ResponseMarkersTest, GainCrossoverInNoiseIsWhereTheGainLeavesZeroDecibels) {
    // A low-pass's plateau sits within its error of 0 dB and crosses it again and again in
    // noise: no crossover. A gain of 10 with a 1 kHz pole falls through 0 dB at sqrt(99) kHz.
    struct Case {
        const char* name;
        analytic::Response h;
        std::optional<double> crossoverHz;
    };
    const Case cases[] = {
        {"lowpass 1k", analytic::Lowpass(1000.0), std::nullopt},
        {"amp 10 1k", analytic::Amp(10.0, 1000.0), 1000.0 * std::sqrt(99.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseSettings settings = Settings(10.0, 20000.0, 20);
        std::vector<double> hertz, gain, phase, gainError, phaseError;
        for (const ResponsePoint& p : Sweep(c.h, settings, 0.05)) {
            const ResponseValue& v = p.responses[0];
            hertz.push_back(p.hertz);
            gain.push_back(v.gainDb);
            phase.push_back(v.phaseDeg);
            gainError.push_back(v.gainErrorDb());
            phaseError.push_back(v.phaseErrorDeg());
        }
        const auto plateauCrossings = [&] {
            int crossings = 0;
            // Counts sign changes below 300 Hz only, where the low-pass has lost less than 0.4 dB,
            // so what it counts is noise on the plateau and not the real fall.
            for (std::size_t i = 1; i < gain.size() && hertz[i] < 300.0; ++i)
                crossings += (gain[i - 1] >= 0.0) != (gain[i] >= 0.0);
            return crossings;
        };
        if (!c.crossoverHz) {
            // The noise must make the fault show: a plateau that wanders over and under 0 dB.
            ASSERT_GE(plateauCrossings(), 2);
            EXPECT_FALSE(FindMarkers(hertz, gain, phase, gainError, phaseError).gainCrossoverHz);
            continue;
        }
        const ResponseMarkers markers = FindMarkers(hertz, gain, phase, gainError, phaseError);
        ASSERT_TRUE(markers.gainCrossoverHz && markers.phaseMarginDeg);
        EXPECT_NEAR(*markers.gainCrossoverHz, *c.crossoverHz, 0.01 * *c.crossoverHz);
        // One pole has turned the phase by 84.3 degrees at 9.95 kHz, which leaves 95.7. As it can
        // never turn it past 90, no phase crossover may be reported either.
        const double marginDeg = 180.0 - std::atan(*c.crossoverHz / 1000.0) * 180.0 / kPi;
        EXPECT_NEAR(*markers.phaseMarginDeg, marginDeg, 0.5);
        EXPECT_FALSE(markers.phaseCrossoverHz);
    }
}

// A plain split with no notion of quotes. An empty cell in the middle is kept, but one after a
// final comma is dropped, so a row whose last value is missing fails the count of 15.
std::vector<std::string> CsvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) {
        cells.push_back(cell);
    }
    return cells;
}

double ParseClassic(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // Reaching the end of the text proves the whole cell was a number; "1.5x" would parse as 1.5
    // and stop at the x.
    EXPECT_TRUE(stream.eof() && !stream.fail()) << text;
    return value;
}

TEST(ResponseCsvTest, HoldsSettingsColumnsAndValuesWithAFullStopInAnyLocale) {
    ResponseSettings settings = Settings(100.0, 10000.0, 10);
    settings.averages = 2;
    FrequencyResponseSweep sweep(settings, 2);
    SyntheticBench bench(analytic::Lowpass(1000.0), 0.0, false);
    while (const std::optional<CaptureRequest> request = sweep.NextRequest()) {
        const std::vector<double> reference = bench.Samples(*request, 1.0, 0.0);
        sweep.CaptureArrived(reference,
                             {bench.Samples(*request, analytic::Lowpass(1000.0)(request->hertz), 0.0),
                              bench.Samples(*request, analytic::Delay(1e-4)(request->hertz), 0.0)});
    }
    // Copied into a string because the pointer from setlocale may be overwritten by the next call,
    // and the name is needed for the way back.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    // Sets the C++ locale besides the C one, so that both streams and the printf family would
    // write a decimal comma unless the CSV code prevents it.
    std::locale::global(std::locale("de_DE.UTF-8"));
    std::vector<std::string> header = DescribeSettings(settings);
    header.insert(header.begin(), "stimulus A1 1 V");
    const std::string csv = ResponseCsv(sweep.Points(), header, {"in2", "in3"});
    // The order matters: making the classic locale global also resets the C locale, so the saved
    // name has to be put back after it.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, previous.c_str());

    std::stringstream lines(csv);
    std::string line;
    std::vector<std::string> comments;
    // rfind with position 0 tests for a prefix. The loop stops at the first line without one, and
    // that line, still in `line`, is the row of column names split below.
    while (std::getline(lines, line) && line.rfind("# ", 0) == 0) {
        comments.push_back(line.substr(2));
    }
    EXPECT_EQ(comments.front(), "stimulus A1 1 V");
    EXPECT_NE(std::find(comments.begin(), comments.end(), "start_hz 100"), comments.end());
    EXPECT_NE(std::find(comments.begin(), comments.end(), "averages 2"), comments.end());
    const std::vector<std::string> columns = CsvCells(line);
    // The frequency plus seven columns for each of two responses: in2 takes cells 1 to 7 and in3
    // cells 8 to 14. So cell 7 is in2's averages and cell 12 in3's group delay.
    ASSERT_EQ(columns.size(), 15u);
    EXPECT_EQ(columns[0], "frequency_hz");
    EXPECT_EQ(columns[1], "in2_gain_db");
    EXPECT_EQ(columns[13], "in3_snr_db");
    EXPECT_EQ(columns[14], "in3_averages");
    std::size_t rows = 0;
    while (std::getline(lines, line)) {
        const std::vector<std::string> cells = CsvCells(line);
        ASSERT_EQ(cells.size(), 15u) << line;
        const ResponsePoint& point = sweep.Points()[rows++];
        EXPECT_NEAR(ParseClassic(cells[0]), point.hertz, 1e-6 * point.hertz);
        const std::complex<double> h = analytic::Lowpass(1000.0)(point.hertz);
        EXPECT_NEAR(ParseClassic(cells[1]), analytic::GainDb(h), 1e-6);
        EXPECT_NEAR(ParseClassic(cells[2]), analytic::PhaseDeg(h), 1e-6);
        EXPECT_NEAR(ParseClassic(cells[3]), h.real(), 1e-8);
        EXPECT_NEAR(ParseClassic(cells[4]), h.imag(), 1e-8);
        EXPECT_NEAR(ParseClassic(cells[12]), 1e-4, 1e-8);  // the delay's group delay
        EXPECT_EQ(cells[7], "2");
    }
    EXPECT_EQ(rows, sweep.Points().size());
}

}  // namespace
