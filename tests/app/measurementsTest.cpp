// The measurement engine on synthetic sweeps whose every reading is known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "measurements.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// One converter step at gain 1. The cases use it both to round their samples and as the resolution
// they report to the engine, and the two must agree for the stated uncertainties to fit the data.
const double kGain1Step = ResolutionAtGain(1);

/// `n` samples `dt` apart of `signal`, rounded to the converter's steps at
/// `step` as the instrument delivers them.
std::vector<double> Sampled(const std::function<double(double)>& signal, int n, double dt, double step) {
    std::vector<double> v(n);
    // Sample `i` is taken at `i * dt`, so the last one falls one interval short of `n * dt`. Only
    // rounding is applied and nothing is limited to a converter window. With a step of 10/4096 V,
    // 1.0 V is 409.6 steps, becomes 410 and is delivered as about 1.00098 V.
    for (int i = 0; i < n; ++i)
        v[i] = std::round(signal(i * dt) / step) * step;
    return v;
}

double Sine(double t, double amplitude, double hz) {
    return amplitude * std::sin(2 * kPi * hz * t);
}

double Triangle(double t, double amplitude, double hz) {
    // Rising through zero at the start of each period, as the instrument's.
    const double phase = t * hz - std::floor(t * hz);
    // Three straight pieces that meet at the peaks: 0 to 1 in the first quarter, 1 down to -1 over
    // the middle half, -1 back to 0 in the last. Phase 0.25 gives 2 - 1 = 1, and phase 0.75 gives
    // 3 - 4 = -1.
    const double unit = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
    return amplitude * unit;
}

// Unipolar, unlike the other two: it starts each period at `high` and drops to 0 V once the
// fraction `duty` has passed.
double Square(double t, double high, double hz, double duty) {
    const double phase = t * hz - std::floor(t * hz);
    return phase < duty ? high : 0.0;
}

struct Expected {
    Quantity quantity;
    double value;  ///< NAN: the reading must be "—"
};

struct Case {
    const char* name;
    std::vector<double> volts;
    // Sample interval, converter step and converter edges, in that order. The first two must be
    // those the samples were made with. Most cases leave the edges empty; the one with a top edge
    // of 1.9 V lies below the sine's 2 V crests, so its levels must be refused while its frequency
    // stays readable.
    SweepFacts facts;
    std::vector<Expected> expected;
};

std::vector<Case> Cases() {
    const double dt5 = 5e-6;
    const double dt20 = 20e-6;
    const double step = kGain1Step;
    // 2400 samples 5 µs apart cover 12 periods. The short case takes 160, or 0.8 ms of a 1 ms
    // period: enough to hold both extremes, at 0.25 and 0.75 ms, but no complete period.
    const auto sine = [](double t) { return Sine(t, 2.0, 1000.0); };
    // From 10 to 90 % of the 4 V swing is 3.2 V. The slope is 2 V in 2.5 ms, or 800 V/s, which
    // makes 4 ms: the 0.8 * 5e-3 expected below.
    const auto triangle = [](double t) { return Triangle(t, 2.0, 100.0); };
    // The 48 ms record holds 4.8 periods, so it has five pulses and is high for 15 ms. Averaged
    // over everything the mean would be about 1.03 V; only whole periods give the expected 0.99 V.
    const auto square = [](double t) { return Square(t, 3.3, 100.0, 0.3); };
    const auto flat = [](double) { return 1.0; };
    return {
        {"sine, 12 periods",
         Sampled(sine, 2400, dt5, step),
         {dt5, step, {}},
         {{Quantity::Maximum, 2.0},
          {Quantity::Minimum, -2.0},
          {Quantity::PeakToPeak, 4.0},
          {Quantity::Top, 2.0},
          {Quantity::Base, -2.0},
          {Quantity::Amplitude, 4.0},
          {Quantity::Mean, 0.0},
          {Quantity::Rms, std::sqrt(2.0)},
          {Quantity::AcRms, std::sqrt(2.0)},
          {Quantity::Frequency, 1000.0},
          {Quantity::Period, 1e-3},
          {Quantity::PositiveWidth, 0.5e-3},
          {Quantity::NegativeWidth, 0.5e-3},
          {Quantity::DutyCycle, 50.0},
          {Quantity::Overshoot, 0.0}}},
        {"triangle, 4.8 periods: rise and fall over 80 % of a half period",
         Sampled(triangle, 2400, dt20, step),
         {dt20, step, {}},
         {{Quantity::Top, 2.0},
          {Quantity::Base, -2.0},
          {Quantity::Frequency, 100.0},
          {Quantity::RiseTime, 0.8 * 5e-3},
          {Quantity::FallTime, 0.8 * 5e-3},
          {Quantity::DutyCycle, 50.0}}},
        {"square, 30 % duty: flat levels, whole-period mean and RMS",
         Sampled(square, 2400, dt20, step),
         {dt20, step, {}},
         {{Quantity::Top, 3.3},
          {Quantity::Base, 0.0},
          {Quantity::Amplitude, 3.3},
          {Quantity::Mean, 0.3 * 3.3},
          {Quantity::Rms, 3.3 * std::sqrt(0.3)},
          {Quantity::AcRms, 3.3 * std::sqrt(0.3 * 0.7)},
          {Quantity::Frequency, 100.0},
          {Quantity::PositiveWidth, 3e-3},
          {Quantity::NegativeWidth, 7e-3},
          {Quantity::DutyCycle, 30.0},
          {Quantity::Overshoot, 0.0}}},
        {"flat: levels but no edges",
         Sampled(flat, 600, dt20, step),
         {dt20, step, {}},
         {{Quantity::Maximum, 1.0},
          {Quantity::PeakToPeak, 0.0},
          {Quantity::Mean, 1.0},
          {Quantity::Rms, 1.0},
          {Quantity::Frequency, NAN},
          {Quantity::Period, NAN},
          {Quantity::DutyCycle, NAN},
          {Quantity::RiseTime, NAN}}},
        {"sine beyond the converter's top: times but no levels",
         Sampled(sine, 2400, dt5, step),
         {dt5, step, {-5.0, 1.9}},
         {{Quantity::Frequency, 1000.0},
          {Quantity::Maximum, NAN},
          {Quantity::PeakToPeak, NAN},
          {Quantity::Rms, NAN},
          {Quantity::RiseTime, NAN},
          {Quantity::Overshoot, NAN}}},
        {"fewer than one period: levels, no period",
         Sampled(sine, 160, dt5, step),
         {dt5, step, {}},
         {{Quantity::Maximum, 2.0},
          {Quantity::Frequency, NAN},
          {Quantity::Period, NAN},
          {Quantity::DutyCycle, NAN}}},
    };
}

}  // namespace

TEST(MeasurementEngine, SyntheticSignalsGiveTheirReadingsWithinTheStatedUncertainty) {
    for (const Case& c : Cases()) {
        const Readings r = Measure(c.volts, c.facts).readings;
        for (const Expected& e : c.expected) {
            const Reading& got = ReadingOf(r, e.quantity);
            const std::string what = std::string(c.name) + ": " + QuantityName(e.quantity);
            // NAN compares unequal even to itself, so the marker has to be found with `isnan`.
            // Such a quantity is checked for validity alone.
            if (std::isnan(e.value)) {
                EXPECT_FALSE(got.valid) << what << " reads " << got.value;
                continue;
            }
            // A failure here ends the whole test, so the cases after it are not run; the EXPECT
            // checks let the loop go on.
            ASSERT_TRUE(got.valid) << what;
            // The tolerance is the engine's own uncertainty, so this check alone would accept a
            // value with an overly wide one. The next test pins the uncertainties themselves.
            EXPECT_NEAR(got.value, e.value, got.uncertainty) << what;
        }
    }
}

TEST(MeasurementEngine, UncertaintiesFollowTheIntervalAndTheResolution) {
    const double dt = 5e-6;
    const double step = ResolutionAtGain(5);
    const Readings r =
        Measure(Sampled([](double t) { return Sine(t, 0.5, 1000.0); }, 2400, dt, step), {dt, step, {}})
            .readings;
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::Maximum).uncertainty, step);
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::PeakToPeak).uncertainty, step);
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::PositiveWidth).uncertainty, dt);
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::RiseTime).uncertainty, dt);
    // Twelve periods between the first and last rising crossings.
    EXPECT_NEAR(ReadingOf(r, Quantity::Period).uncertainty, dt / 11, 1e-12);
    // With f = 1/T an error in T grows by f squared: 1000² * 5 µs / 11 is about 0.45 Hz.
    EXPECT_NEAR(ReadingOf(r, Quantity::Frequency).uncertainty, 1000.0 * 1000.0 * dt / 11, 1e-6);
}

// Noise from a seeded generator: the times stay within their uncertainty and
// a quiet input makes no edges, whatever its sensitivity.
TEST(MeasurementEngine, SeededNoise) {
    // One generator feeds every sweep of this test, so adding or reordering sweeps changes the
    // noise of those that follow. The standard fixes the sequence of `mt19937` but not the
    // algorithm of `normal_distribution`, so another library may give other samples.
    std::mt19937 generator(12345);
    std::normal_distribution<double> noise(0.0, 0.002);
    const double dt = 20e-6;
    // The level shrinks with the gain but the 2 mV noise does not. At gain 1 it is less than one
    // step; at gain 20, with steps of about 0.12 mV, it spans some 16, and still must not count as
    // edges.
    for (double gain : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        const double step = ResolutionAtGain(gain);
        const Readings quiet =
            Measure(Sampled([&](double) { return 0.1 / gain + noise(generator); }, 2400, dt, step),
                    {dt, step, {}})
                .readings;
        EXPECT_FALSE(ReadingOf(quiet, Quantity::Frequency).valid) << "gain " << gain;
        EXPECT_TRUE(ReadingOf(quiet, Quantity::Mean).valid) << "gain " << gain;
    }
    const double step = kGain1Step;
    const Readings square =
        Measure(
            Sampled([&](double t) { return Square(t, 3.3, 100.0, 0.3) + noise(generator); }, 2400, dt, step),
            {dt, step, {}})
            .readings;
    for (auto [q, value] : {std::pair{Quantity::Frequency, 100.0}, std::pair{Quantity::DutyCycle, 30.0},
                            std::pair{Quantity::PositiveWidth, 3e-3}, std::pair{Quantity::Top, 3.3}}) {
        ASSERT_TRUE(ReadingOf(square, q).valid) << QuantityName(q);
        // Levels are averages of noisy samples: within a step and a tenth of the noise.
        const double allowance = QuantityUnit(q)[0] == 'V' ? 0.0002 : 0.0;
        EXPECT_NEAR(ReadingOf(square, q).value, value, ReadingOf(square, q).uncertainty + allowance)
            << QuantityName(q);
    }
}

TEST(MeasurementEngine, ClippingIsTheConvertersWindowCutToTheInputRange) {
    struct ClipCase {
        double gain, level, sample;
        bool clipped;
    };
    const double step1 = kGain1Step;
    // The window reaches 5 V / gain to either side of the level and is then cut to ±5 V. Gain 1 at
    // level 1.0 gives -4 to 6 V, cut to -4 to 5 V. The highest code lies one step below the upper
    // edge, so a sample there already counts as clipped.
    const ClipCase cases[] = {
        {1, 0, 5.0 - step1, true},  // the top code
        {1, 0, -5.0, true},         // code 0
        {1, 0, 4.9, false},         //
        {2, 0, 2.5 - ResolutionAtGain(2), true},
        {2, 0, 2.4, false},
        {1, 1.0, 5.0 - step1 / 2, true},  // the ±5 V input range inside a shifted window
        {1, 1.0, -4.0, true},             // the shifted window's bottom
        {1, 1.0, -3.9, false},
        {20, -0.1, -0.35, true},  // -0.1 V ± 0.25 V
        {20, -0.1, -0.3, false},
    };
    for (const ClipCase& c : cases) {
        const SweepFacts facts{1e-6, ResolutionAtGain(c.gain), ConverterEdges(c.gain, c.level)};
        // The first sample sits at the level, in the middle of the window, so the second alone
        // decides the result.
        EXPECT_EQ(Measure({c.level, c.sample}, facts).clipped, c.clipped)
            << "gain " << c.gain << ", level " << c.level << ", sample " << c.sample;
    }
}

TEST(MeasurementEngine, ValueAtTimeInterpolatesBetweenSamples) {
    const std::vector<double> v{0.0, 1.0, 3.0};
    double value = -1;
    ASSERT_TRUE(ValueAtTime(v, 1e-3, 0.5e-3, &value));
    EXPECT_DOUBLE_EQ(value, 0.5);
    // Three quarters of the way from 1.0 to 3.0: 1 + 0.75 * 2 = 2.5.
    ASSERT_TRUE(ValueAtTime(v, 1e-3, 1.75e-3, &value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // The last sample's own time is still in range although no sample follows it to interpolate
    // towards; just past it, or before zero, the call must fail.
    ASSERT_TRUE(ValueAtTime(v, 1e-3, 2e-3, &value));
    EXPECT_DOUBLE_EQ(value, 3.0);
    EXPECT_FALSE(ValueAtTime(v, 1e-3, 2.01e-3, &value));
    EXPECT_FALSE(ValueAtTime(v, 1e-3, -1e-6, &value));
    EXPECT_FALSE(ValueAtTime({}, 1e-3, 0.0, &value));
}

TEST(MeasurementEngine, RunningStatisticsMatchTheDirectFormulas) {
    const std::vector<double> values{1.0, 4.0, -2.5, 7.25, 3.0};
    RunningStatistics s;
    for (double v : values)
        s.Add(v);
    double mean = 0;
    for (double v : values)
        mean += v / values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    EXPECT_EQ(s.count(), values.size());
    EXPECT_DOUBLE_EQ(s.min(), -2.5);
    EXPECT_DOUBLE_EQ(s.max(), 7.25);
    EXPECT_NEAR(s.mean(), mean, 1e-12);
    // The sample deviation, divided by n - 1: the squares add up to 52.3, and the root of 52.3 / 4
    // is about 3.616.
    EXPECT_NEAR(s.stddev(), std::sqrt(squares / (values.size() - 1)), 1e-12);
    s.Reset();
    EXPECT_EQ(s.count(), 0u);
    // A minimum of 2.0 shows that the old -2.5 is gone. With a single value n - 1 is zero, and the
    // deviation must read 0 instead of dividing by it.
    s.Add(2.0);
    EXPECT_DOUBLE_EQ(s.min(), 2.0);
    EXPECT_DOUBLE_EQ(s.stddev(), 0.0);
}

TEST(MeasurementEngine, SiPrefixesWithFourDigitsAndAFullStop) {
    struct FormatCase {
        double value;
        const char* unit;
        const char* text;
    };
    // The prefix has to suit the rounded number: 999.96 would round to 1000.0 in four digits, so
    // it moves up to 1.000 kHz. Zero has no magnitude to choose a prefix by and stays in plain
    // volts. The bytes \xc2\xb5 are the micro sign in UTF-8; the escape ends there only because
    // the `s` after it is no hex digit.
    const FormatCase cases[] = {
        {1.41421, "V", "1.414 V"},        {0.0024414, "V", "2.441 mV"}, {-0.5, "V", "-500.0 mV"},
        {250e-6, "s", "250.0 \xc2\xb5s"}, {1000.0, "Hz", "1.000 kHz"},  {999.96, "Hz", "1.000 kHz"},
        {30.0, "%", "30.00 %"},           {0.0, "V", "0.000 V"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatSI(c.value, c.unit), c.text);
}
