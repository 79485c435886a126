// The running average of sweeps: noise falls by √N and stays there, a
// repeating signal keeps its shape, and a sweep of another shape starts over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sweepAverager.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 10.0 / 4096;  // a converter step at gain 1

/// The sample standard deviation around the mean.
double Spread(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= v.size();
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / (v.size() - 1));
}

/// A sweep of input 1 only: `signal` at each of `n` samples plus 2 mV of noise,
/// on the converter's steps.
SweepAverager::Sweep NoisySweep(int n, std::mt19937& generator, double (*signal)(int) = nullptr) {
    std::normal_distribution<double> noise(0.0, 0.002);
    SweepAverager::Sweep sweep;
    sweep[0].resize(n);
    for (int i = 0; i < n; ++i)
        sweep[0][i] = std::round(((signal ? signal(i) : 0.0) + noise(generator)) / kStep) * kStep;
    return sweep;
}

// The mean of the first N, then the exponential average: after N sweeps and
// long after, a flat input's noise is its single sweep's over √N.
TEST(SweepAverager, FlatInputNoiseFallsBySqrtNAndStaysThere) {
    for (int depth : {16, 64}) {
        SCOPED_TRACE(depth);
        std::mt19937 generator(7);
        SweepAverager averager(depth);
        const double single = Spread(NoisySweep(4800, generator)[0]);
        SweepAverager::Sweep sweep;
        for (int k = 1; k <= 10 * depth; ++k) {
            sweep = NoisySweep(4800, generator);
            averager.Add(sweep);
            if (k == depth || k == 10 * depth) {
                SCOPED_TRACE(k);
                EXPECT_NEAR(single / Spread(sweep[0]), std::sqrt(depth), 0.2 * std::sqrt(depth));
            }
        }
        EXPECT_EQ(averager.Count(), 10 * depth);
    }
}

double OneKilohertz(int i) {
    return std::sin(2 * kPi * i / 50.0);  // 1 kHz at 20 μs
}

TEST(SweepAverager, ATriggeredSineKeepsItsAmplitudeWithinAConverterStep) {
    std::mt19937 generator(3);
    SweepAverager averager(64);
    SweepAverager::Sweep sweep;
    for (int k = 0; k < 200; ++k) {
        sweep = NoisySweep(600, generator, OneKilohertz);
        averager.Add(sweep);
    }
    // The amplitude of the 1 kHz component, over the sweep's 12 whole periods.
    double in = 0, quadrature = 0;
    for (int i = 0; i < 600; ++i) {
        in += sweep[0][i] * std::sin(2 * kPi * i / 50.0);
        quadrature += sweep[0][i] * std::cos(2 * kPi * i / 50.0);
    }
    EXPECT_NEAR(2 * std::hypot(in, quadrature) / 600, 1.0, kStep);
}

TEST(SweepAverager, ASweepOfAnotherShapeStartsTheAverageAgain) {
    SweepAverager averager(4);
    SweepAverager::Sweep ones;
    ones[0].assign(10, 1.0);
    averager.Add(ones);
    SweepAverager::Sweep threes;
    threes[0].assign(10, 3.0);
    averager.Add(threes);
    EXPECT_EQ(threes[0][0], 2.0) << "the mean of two";

    struct Shape {
        const char* what;
        std::size_t input0, input1;
    };
    for (const Shape& shape : {Shape{"longer", 20, 0}, Shape{"another input", 20, 20}}) {
        SCOPED_TRACE(shape.what);
        SweepAverager::Sweep other;
        other[0].assign(shape.input0, 5.0);
        other[1].assign(shape.input1, 5.0);
        averager.Add(other);
        EXPECT_EQ(averager.Count(), 1);
        EXPECT_EQ(other[0][0], 5.0);
    }
    averager.SetDepth(8);
    EXPECT_EQ(averager.Count(), 0) << "a new depth starts afresh";
}

TEST(SweepAverager, ASampleThatIsNoNumberIsLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SweepAverager averager(4);
    SweepAverager::Sweep first;
    first[0] = {nan, 1.0};
    averager.Add(first);
    SweepAverager::Sweep second;
    second[0] = {2.0, nan};
    averager.Add(second);
    EXPECT_EQ(second[0], (std::vector<double>{2.0, 1.0}));
    SweepAverager::Sweep third;
    third[0] = {4.0, 4.0};
    averager.Add(third);
    EXPECT_EQ(third[0], (std::vector<double>{2.0 + 2.0 / 3, 2.0}));
}

}  // namespace
