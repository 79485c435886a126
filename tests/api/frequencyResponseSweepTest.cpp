// The frequency response engine driving the simulated instrument through the C API as the
// analyser does: A1 as the stimulus, input 1 on A1 itself as the reference, input 2 on A1
// through a circuit under test, paced sweeps so that settling takes the time it would.
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <string>
#include <thread>
#include <vector>

#include "analyticCircuits.h"
#include "frequencyResponse.h"
#include "simTestSupport.h"

namespace {

class FrequencyResponseOnTheInstrument : public SimTest {
protected:
    /// Sets up the bench for `dut` and runs `settings` to the end, as the window would.
    std::vector<ResponsePoint> sweep(const std::string& dut, const ResponseSettings& settings) {
        start("speed=20,dut=2 a1 " + dut);
        switchInputsOn({1, 2});
        EXPECT_EQ(Vantor_set_AX_unipolar(handle, 1, false), SUCCESS);
        EXPECT_EQ(Vantor_set_AX_amplitude(handle, 1, 2.0), SUCCESS);
        EXPECT_EQ(Vantor_set_AX_on(handle, 1, true), SUCCESS);
        FrequencyResponseSweep engine(settings, 1);
        double hertz = 0.0;
        while (const std::optional<CaptureRequest> request = engine.NextRequest()) {
            if (request->hertz != hertz) {
                hertz = request->hertz;
                EXPECT_EQ(Vantor_set_AX_frequency_in_hz(handle, 1, hertz), SUCCESS);
            }
            EXPECT_EQ(Vantor_set_time_between_samples_in_us(handle, request->capture.intervalUs), SUCCESS);
            Request taken = nullptr;
            EXPECT_EQ(Vantor_request_data(handle, &taken, request->capture.samples, 1), SUCCESS);
            const AppSweep read = readLikeTheApp(handle, taken);
            EXPECT_EQ(read.ending, SUCCESS);
            if (read.ending != SUCCESS) {
                engine.Stop();
                break;
            }
            engine.CaptureArrived(read.traces[0], {read.traces[1]});
        }
        EXPECT_EQ(engine.Points().size(), engine.Frequencies().size());
        return engine.Points();
    }

    static ResponseSettings plan(double startHz, double stopHz, int perDecade) {
        ResponseSettings settings;
        settings.plan.startHz = startHz;
        settings.plan.stopHz = stopHz;
        settings.plan.pointsPerDecade = perDecade;
        return settings;
    }

    /// The largest gain error over the points, in dB.
    static double worstGainError(const std::vector<ResponsePoint>& points, const analytic::Response& h) {
        double worst = 0.0;
        for (const ResponsePoint& point : points) {
            worst = std::max(worst, std::abs(point.responses[0].gainDb - analytic::GainDb(h(point.hertz))));
        }
        return worst;
    }
};

TEST_F(FrequencyResponseOnTheInstrument, ALowpassSweepMatchesItsClosedForm) {
    const analytic::Response h = analytic::Lowpass(1000.0);
    for (const ResponsePoint& point : sweep("lowpass 1k", plan(10.0, 20000.0, 5))) {
        SCOPED_TRACE(std::to_string(point.hertz) + " Hz");
        const std::complex<double> expected = h(point.hertz);
        const ResponseValue& value = point.responses[0];
        ASSERT_FALSE(value.lowSnr);
        // The converter's steps on top of the stated noise.
        EXPECT_NEAR(value.gainDb, analytic::GainDb(expected), 4.0 * value.gainErrorDb() + 0.03);
        EXPECT_NEAR(analytic::PhaseDifferenceDeg(value.phaseDeg, analytic::PhaseDeg(expected)), 0.0,
                    4.0 * value.phaseErrorDeg() + 0.2);
    }
}

TEST_F(FrequencyResponseOnTheInstrument, OnlyAnAnalyserThatWaitsForSettlingReadsASharpBandpass) {
    // Q 10 at 1 kHz rings for 2Q / w0 = 3.2 ms; each capture lasts 10 ms.
    const analytic::Response h = analytic::Bandpass(1000.0, 10.0);
    ResponseSettings settings = plan(500.0, 2000.0, 20);
    settings.settling = SettlingMode::Fixed;
    settings.fixedSettlingSeconds = 0.0;
    EXPECT_GT(worstGainError(sweep("bandpass 1k 10", settings), h), 0.5);

    settings.settling = SettlingMode::Automatic;
    const std::vector<ResponsePoint> waited = sweep("bandpass 1k 10", settings);
    EXPECT_LT(worstGainError(waited, h), 0.05);
    for (const ResponsePoint& point : waited) {
        EXPECT_TRUE(point.settled) << point.hertz << " Hz";
        EXPECT_GE(point.settlingCaptures, 1) << point.hertz << " Hz";
    }
}

}  // namespace
