// The measurement engine on synthetic sweeps whose every reading is known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "measurements.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kGain1Step = ResolutionAtGain(1);
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const char* const kNone = "\xe2\x80\x94";

/// Gaussian noise of `rms` volts from a seeded generator.
class Noise {
public:
    Noise(double rms, unsigned seed) : rms(rms), generator(seed) {}
    double operator()() { return rms > 0 ? rms * normal(generator) : 0.0; }

    const double rms;

private:
    std::mt19937 generator;
    std::normal_distribution<double> normal;
};

/// `n` samples `dt` apart of `signal`, plus `noise` if any, rounded to the
/// converter's steps at `step` as the instrument delivers them.
std::vector<double> Sampled(const std::function<double(double)>& signal, int n, double dt, double step,
                            Noise* noise = nullptr) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = std::round((signal(i * dt) + (noise ? (*noise)() : 0.0)) / step) * step;
    return v;
}

double Sine(double t, double amplitude, double hz) {
    return amplitude * std::sin(2 * kPi * hz * t);
}

double Triangle(double t, double amplitude, double hz) {
    // Rising through zero at the start of each period, as the instrument's.
    const double phase = t * hz - std::floor(t * hz);
    const double unit = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
    return amplitude * unit;
}

double Square(double t, double high, double hz, double duty) {
    const double phase = t * hz - std::floor(t * hz);
    return phase < duty ? high : 0.0;
}

/// A pulse train whose edges ring: a 15 % overshoot after each, dying away
/// with a time constant of a hundredth of the period.
double RingingPulse(double t, double high, double hz, double duty) {
    const double phase = t * hz - std::floor(t * hz);
    const double sinceEdge = phase < duty ? phase : phase - duty;
    const double ring = 0.15 * high * std::exp(-sinceEdge / 0.01) * std::cos(2 * kPi * sinceEdge / 0.04);
    return phase < duty ? high + ring : -ring;
}

struct Expected {
    Quantity quantity;
    double value;  ///< NAN: the reading must be "—"
};

struct Case {
    const char* name;
    std::vector<double> volts;
    SweepFacts facts;
    std::vector<Expected> expected;
};

std::vector<Case> Cases() {
    const double dt5 = 5e-6;
    const double dt20 = 20e-6;
    const double step = kGain1Step;
    const auto sine = [](double t) { return Sine(t, 2.0, 1000.0); };
    const auto triangle = [](double t) { return Triangle(t, 2.0, 100.0); };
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
            if (std::isnan(e.value)) {
                EXPECT_FALSE(got.valid) << what << " reads " << got.value;
                continue;
            }
            ASSERT_TRUE(got.valid) << what;
            EXPECT_NEAR(got.value, e.value, got.uncertainty) << what;
        }
    }
}

// Without noise, what remains is what the instrument resolves, as standard
// uncertainties at a coverage factor of 2: a sample anywhere within half a
// converter step, the difference of two (or of two crossings) anywhere
// within one step (or one sample interval), since both may be off alike.
TEST(MeasurementEngine, WithoutNoiseTheUncertaintyIsTheResolutionAtACoverageFactorOfTwo) {
    const double dt = 5e-6;
    const double step = ResolutionAtGain(5);
    const Readings r =
        Measure(Sampled([](double t) { return Sine(t, 0.5, 1000.0); }, 2400, dt, step), {dt, step, {}})
            .readings;
    const double uSample = step / 2 / std::sqrt(3.0);
    const double uInterval = dt / std::sqrt(3.0);
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::Maximum).uncertainty, 2 * uSample);
    EXPECT_DOUBLE_EQ(ReadingOf(r, Quantity::PeakToPeak).uncertainty, 2 * 2 * uSample);
    // 200 samples a period: every period the same, eleven of them between the
    // first and last rising crossings.
    EXPECT_NEAR(ReadingOf(r, Quantity::Period).uncertainty, 2 * uInterval / 11, 1e-12);
    EXPECT_NEAR(ReadingOf(r, Quantity::Frequency).uncertainty, 1e6 * 2 * uInterval / 11, 1e-6);
    EXPECT_NEAR(ReadingOf(r, Quantity::PositiveWidth).uncertainty, 2 * uInterval, 1e-12);
    EXPECT_NEAR(ReadingOf(r, Quantity::RiseTime).uncertainty, 2 * uInterval, 1e-12);
}

// Noise from a seeded generator: the times stay within their uncertainty and
// a quiet input makes no edges, whatever its sensitivity.
TEST(MeasurementEngine, SeededNoise) {
    std::mt19937 generator(12345);
    std::normal_distribution<double> noise(0.0, 0.002);
    const double dt = 20e-6;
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
        // Level +1 V: +5 V converts to code 3686, 4.99902 V; a sine peaking
        // one code below it is whole.
        {1, 1.0, -4.0 + 3686 * step1, true},
        {1, 1.0, -4.0 + 3685 * step1, false},
        // Level -1 V: -5 V converts to code 410, -4.99902 V.
        {1, -1.0, -6.0 + 410 * step1, true},
        {1, -1.0, -6.0 + 411 * step1, false},
        {1, -1.0, 4.0 - step1, true},  // the window's top code
        {1, -1.0, 4.0 - 2 * step1, false},
    };
    for (const ClipCase& c : cases) {
        const SweepFacts facts{1e-6, ResolutionAtGain(c.gain), ConverterEdges(c.gain, c.level)};
        EXPECT_EQ(Measure({c.level, c.sample}, facts).clipped, c.clipped)
            << "gain " << c.gain << ", level " << c.level << ", sample " << c.sample;
    }
}

TEST(MeasurementEngine, ValueAtTimeInterpolatesBetweenSamples) {
    const std::vector<double> v{0.0, 1.0, 3.0};
    double value = -1;
    ASSERT_TRUE(ValueAtTime(v, 1e-3, 0.5e-3, &value));
    EXPECT_DOUBLE_EQ(value, 0.5);
    ASSERT_TRUE(ValueAtTime(v, 1e-3, 1.75e-3, &value));
    EXPECT_DOUBLE_EQ(value, 2.5);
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
    EXPECT_NEAR(s.stddev(), std::sqrt(squares / (values.size() - 1)), 1e-12);
    s.Reset();
    EXPECT_EQ(s.count(), 0u);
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
    const FormatCase cases[] = {
        {1.41421, "V", "1.414 V"},
        {0.0024414, "V", "2.441 mV"},
        {-0.5, "V", "-500.0 mV"},
        {250e-6, "s", "250.0 \xc2\xb5s"},
        {1000.0, "Hz", "1.000 kHz"},
        {999.96, "Hz", "1.000 kHz"},
        {30.0, "%", "30.00 %"},
        {0.0, "V", "0.000 V"},
        // Nothing that rounds to zero carries a sign, and no infinity or NaN
        // is written out as a number.
        {-0.0, "V", "0.000 V"},
        {-1e-17, "V", "0.000 V"},
        {-0.0001, "%", "0.000 %"},
        {1e-17, "s", "0.000 s"},
        {kInfinity, "V", kNone},
        {-kInfinity, "Hz", kNone},
        {kNaN, "%", kNone},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatSI(c.value, c.unit), c.text);
}

// The table of waveforms × samples a period × phases. Sines and triangles
// sampled at a whole number of samples a period put their samples on a few
// values, none of them a flat level: top and base are the extremes. Squares
// and pulses keep their flat levels, ringing or not.
enum class Shape { Sine, Triangle, Square, RingingSquare, RingingPulse };

struct LevelCase {
    Shape shape;
    double noiseRms;
};

const char* ShapeName(Shape shape) {
    static const char* const names[] = {"Sine", "Triangle", "Square", "RingingSquare", "RingingPulse"};
    return names[static_cast<int>(shape)];
}

std::string LevelCaseName(const LevelCase& c) {
    return std::string(ShapeName(c.shape)) +
           (c.noiseRms > 0 ? "_Noise" + std::to_string(std::lround(c.noiseRms * 1e3)) + "mV" : "_Quiet");
}

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << LevelCaseName(c);
}

class TopAndBase : public ::testing::TestWithParam<LevelCase> {};

TEST_P(TopAndBase, AtEverySamplingAndPhase) {
    const LevelCase& c = GetParam();
    const bool levels = c.shape != Shape::Sine && c.shape != Shape::Triangle;
    const bool rings = c.shape == Shape::RingingSquare || c.shape == Shape::RingingPulse;
    // Ringing needs a few samples on it to be ringing at all.
    const std::vector<double> perPeriod =
        rings ? std::vector<double>{25, 40, 100, 1000}
              : std::vector<double>{4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 25, 32, 50, 100, 1000, 10.37, 4.5};
    const double dt = 1e-5;
    const double step = kGain1Step;
    unsigned seed = 1;
    for (double samples : perPeriod) {
        for (double phase : {0.0, 0.125, 0.23, 0.5, 0.81}) {
            const double hz = 1.0 / (samples * dt);
            const double shift = phase / hz;
            std::function<double(double)> signal;
            switch (c.shape) {
                case Shape::Sine:
                    signal = [&](double t) { return Sine(t + shift, 2.0, hz); };
                    break;
                case Shape::Triangle:
                    signal = [&](double t) { return Triangle(t + shift, 2.0, hz); };
                    break;
                case Shape::Square:
                    signal = [&](double t) { return Square(t + shift, 3.3, hz, 0.5); };
                    break;
                case Shape::RingingSquare:
                    signal = [&](double t) { return RingingPulse(t + shift, 3.3, hz, 0.5); };
                    break;
                case Shape::RingingPulse:
                    signal = [&](double t) { return RingingPulse(t + shift, 3.3, hz, 0.2); };
                    break;
            }
            Noise noise(c.noiseRms, seed++);
            const Readings r = Measure(Sampled(signal, 2400, dt, step, &noise), {dt, step, {}}).readings;
            SCOPED_TRACE(testing::Message() << samples << " samples a period, phase " << phase);
            const Reading& top = ReadingOf(r, Quantity::Top);
            const Reading& base = ReadingOf(r, Quantity::Base);
            ASSERT_TRUE(top.valid && base.valid);
            if (levels) {
                // Twice the uncertainty: at a coverage factor of 2 one level
                // in twenty may lie beyond it, and the table has hundreds.
                EXPECT_NEAR(top.value, 3.3, 2 * top.uncertainty);
                EXPECT_NEAR(base.value, 0.0, 2 * base.uncertainty);
                continue;
            }
            // A sine sampled four times a period an eighth of a period in is
            // a square as sampled: its level is the extremes', to the noise.
            const double noisePeaks = 5 * c.noiseRms + 1e-12;
            EXPECT_NEAR(top.value, ReadingOf(r, Quantity::Maximum).value, noisePeaks);
            EXPECT_NEAR(base.value, ReadingOf(r, Quantity::Minimum).value, noisePeaks);
            EXPECT_LE(ReadingOf(r, Quantity::Overshoot).value,
                      100 * noisePeaks / ReadingOf(r, Quantity::Amplitude).value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waveforms, TopAndBase,
    ::testing::Values(LevelCase{Shape::Sine, 0.0}, LevelCase{Shape::Sine, 0.002},
                      LevelCase{Shape::Sine, 0.02}, LevelCase{Shape::Triangle, 0.0},
                      LevelCase{Shape::Triangle, 0.002}, LevelCase{Shape::Square, 0.0},
                      LevelCase{Shape::Square, 0.002}, LevelCase{Shape::Square, 0.03},
                      LevelCase{Shape::RingingSquare, 0.0}, LevelCase{Shape::RingingSquare, 0.002},
                      LevelCase{Shape::RingingPulse, 0.0}, LevelCase{Shape::RingingPulse, 0.002}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return LevelCaseName(info.param); });

// A NaN or an infinity anywhere in a sweep gives no readings, and is never
// used as a histogram bin; nor is a span too large for a double.
TEST(MeasurementEngine, ASweepWithANonFiniteSampleHasNoReadings) {
    const double dt = 20e-6;
    const std::vector<double> square =
        Sampled([](double t) { return Square(t, 3.3, 100.0, 0.3); }, 2400, dt, kGain1Step);
    for (double bad : {kNaN, kInfinity, -kInfinity, -1.7e308}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{1234}, square.size() - 1}) {
            std::vector<double> volts = square;
            volts[at] = bad;
            if (std::isfinite(bad))  // a span beyond the largest double
                volts[(at + 1) % volts.size()] = -bad;
            const Measurement m = Measure(volts, {dt, kGain1Step, {}});
            for (std::size_t q = 0; q < kQuantities; ++q)
                EXPECT_FALSE(m.readings[q].valid)
                    << bad << " at " << at << ": " << QuantityName(static_cast<Quantity>(q));
        }
    }
}

// A constant has no AC part: exactly none, at any level, over whole periods
// or not; its mean and RMS are the level itself.
TEST(MeasurementEngine, AFlatInputHasAnAcRmsOfExactlyZero) {
    for (double level : {-1.23, 0.1, 3.3, -4.99, 1e-3}) {
        for (int samples : {1, 7, 2400, 19200}) {
            const Readings r = Measure(std::vector<double>(samples, level), {20e-6, kGain1Step, {}}).readings;
            SCOPED_TRACE(testing::Message() << samples << " samples at " << level << " V");
            EXPECT_EQ(ReadingOf(r, Quantity::AcRms).value, 0.0);
            EXPECT_EQ(ReadingOf(r, Quantity::Mean).value, level);
            EXPECT_EQ(ReadingOf(r, Quantity::Rms).value, std::fabs(level));
        }
    }
    // A small swing on a large offset keeps its digits.
    const double dt = 5e-6;
    const Readings r =
        Measure(Sampled([](double t) { return 4.0 + Sine(t, 0.01, 1000.0); }, 2400, dt, 1e-9), {dt, 1e-9, {}})
            .readings;
    EXPECT_NEAR(ReadingOf(r, Quantity::AcRms).value, 0.01 / std::sqrt(2.0), 1e-9);
}

// The stated uncertainty is honest: with seeded noise of several sizes, at
// least 95 % of 200 readings lie within it of the true value. A sine's
// frequency, a pulse train's frequency, duty cycle and amplitude, at random
// phases.
TEST(MeasurementEngine, NinetyFivePercentOfReadingsLieWithinTheirUncertainty) {
    const double dt = 2e-6;
    const double step = kGain1Step;
    const double sineHz = 1000.0;
    const double pulseHz = 1234.0;
    const double duty = 0.3;
    struct Truth {
        bool ofSine;  ///< else of the pulses
        Quantity quantity;
        double value;
    };
    const Truth truths[] = {{true, Quantity::Frequency, sineHz},
                            {false, Quantity::Frequency, pulseHz},
                            {false, Quantity::DutyCycle, 100 * duty},
                            {false, Quantity::Amplitude, 3.3}};
    for (double rms : {0.0, 0.002, 0.01, 0.03}) {
        Noise noise(rms, 2024);
        std::mt19937 phases(99);
        std::uniform_real_distribution<double> anyPhase(0.0, 1.0);
        int within[std::size(truths)] = {};
        for (int reading = 0; reading < 200; ++reading) {
            const double sineShift = anyPhase(phases) / sineHz;
            const double pulseShift = anyPhase(phases) / pulseHz;
            const Readings sine = Measure(Sampled([&](double t) { return Sine(t + sineShift, 2.0, sineHz); },
                                                  2400, dt, step, &noise),
                                          {dt, step, {}})
                                      .readings;
            const Readings pulses =
                Measure(Sampled([&](double t) { return Square(t + pulseShift, 3.3, pulseHz, duty); }, 2400,
                                dt, step, &noise),
                        {dt, step, {}})
                    .readings;
            for (std::size_t i = 0; i < std::size(truths); ++i) {
                const Truth& truth = truths[i];
                const Reading& got = ReadingOf(truth.ofSine ? sine : pulses, truth.quantity);
                within[i] += got.valid && std::fabs(got.value - truth.value) <= got.uncertainty;
            }
        }
        for (std::size_t i = 0; i < std::size(truths); ++i)
            EXPECT_GE(within[i], 190)
                << (truths[i].ofSine ? "sine " : "pulses ") << QuantityName(truths[i].quantity) << ", "
                << rms * 1e3 << " mV rms of noise";
    }
}
