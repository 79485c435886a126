// The whole-sweep operators of math traces against numpy on the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "traceOperators.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The name and parameter go to the Python script as text, while apply carries the same parameter
// as a constant in its lambda. Change both together, or numpy answers for another setting than the
// one under test.
struct OperatorCase {
    std::string name;  ///< as traceOperatorsReference.py knows it
    double parameter;
    std::function<std::vector<double>(const std::vector<double>&, double)> apply;
};

// The test keeps pointers to these elements, which stay valid because the vector is a
// function-local static and is never changed.
const std::vector<OperatorCase>& Operators() {
    static const std::vector<OperatorCase> cases = {
        {"gradient", 0, [](const auto& x, double dt) { return Derivative(x, dt); }},
        {"trapezoid", 0, [](const auto& x, double dt) { return Integral(x, dt); }},
        {"lowpass", 1000, [](const auto& x, double dt) { return LowPass(x, dt, 1000); }},
        {"lowpass", 3e6, [](const auto& x, double dt) { return LowPass(x, dt, 3e6); }},
        {"highpass", 5000, [](const auto& x, double dt) { return HighPass(x, dt, 5000); }},
        {"highpass", 20, [](const auto& x, double dt) { return HighPass(x, dt, 20); }},
        {"average", 1, [](const auto& x, double) { return MovingAverage(x, 1); }},
        {"average", 4, [](const auto& x, double) { return MovingAverage(x, 4); }},
        {"average", 7, [](const auto& x, double) { return MovingAverage(x, 7); }},
        {"average", 5000, [](const auto& x, double) { return MovingAverage(x, 5000); }},
        {"dcremove", 0, [](const auto& x, double) { return RemoveDc(x); }},
    };
    return cases;
}

struct Signal {
    std::string what;
    std::vector<double> samples;
    double intervalS;
};

// Both long signals draw from one generator with a fixed seed, the sine first. Changing the sine's
// length therefore changes the walk as well.
std::vector<Signal> Signals() {
    std::mt19937 generator(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    Signal sine{"a noisy 1 kHz sine on an offset, 600 samples of 10 us", {}, 10e-6};
    for (int i = 0; i < 600; ++i)
        sine.samples.push_back(0.4 + 1.5 * std::sin(2 * kPi * 1000 * i * 10e-6) + noise(generator));
    Signal walk{"a random walk, 257 samples of 1 ms", {}, 1e-3};
    double level = 0;
    for (int i = 0; i < 257; ++i)
        walk.samples.push_back(level += noise(generator) * 10);
    // The two short signals have fewer samples than the averages over 4, 7 and 5000, so they try
    // windows longer than the sweep.
    return {sine, walk, {"two samples", {1.0, -2.5}, 4e-6}, {"three samples", {0.5, 3.0, -1.0}, 0.25}};
}

// Runs the script once for all cases. Each case is two input lines, the operator and then the
// samples, and must come back as one output line in the same order, because results are matched by
// index alone.
std::vector<std::vector<double>> NumpyResults(
    const std::vector<std::pair<const OperatorCase*, const Signal*>>& cases) {
    TempFolder folder;
    std::ostringstream input;
    char number[32];
    for (const auto& [op, signal] : cases) {
        // 17 significant digits bring a double back exactly, so both sides compute on identical
        // samples.
        std::snprintf(number, sizeof number, "%.17g", signal->intervalS);
        // The parameter is streamed with the default six significant digits: 3e6 is sent as 3e+06,
        // but a value such as 1234567 would arrive rounded.
        input << op->name << " " << op->parameter << " " << number << "\n";
        for (double v : signal->samples) {
            std::snprintf(number, sizeof number, "%.17g ", v);
            input << number;
        }
        input << "\n";
    }
    WriteFile(folder.path / "cases.txt", input.str());
    const std::string output = CommandOutput(std::string(VANTOR_PYTHON) + " " + VANTOR_OPERATORS_REFERENCE +
                                             " < " + (folder.path / "cases.txt").string());
    std::vector<std::vector<double>> results;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        results.emplace_back();
        // Reading stops at the first word that does not parse as a number, which leaves a short
        // row for the caller's size check to catch.
        for (double v; values >> v;)
            results.back().push_back(v);
    }
    // ASSERT cannot be used in a function that returns a value, so the caller asserts the size
    // again before indexing.
    EXPECT_EQ(results.size(), cases.size()) << output;
    return results;
}

}  // namespace

// Every operator on every signal within 1e-9 of numpy, relative to the
// largest value of numpy's result.
TEST(TraceOperators, AgreeWithNumpy) {
    // The cases point into this vector, so it must outlive them and stay unchanged.
    const std::vector<Signal> signals = Signals();
    std::vector<std::pair<const OperatorCase*, const Signal*>> cases;
    for (const Signal& signal : signals)
        for (const OperatorCase& op : Operators())
            cases.emplace_back(&op, &signal);
    const std::vector<std::vector<double>> reference = NumpyResults(cases);
    ASSERT_EQ(reference.size(), cases.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& [op, signal] = cases[c];
        SCOPED_TRACE(op->name + " " + std::to_string(op->parameter) + " of " + signal->what);
        const std::vector<double> got = op->apply(signal->samples, signal->intervalS);
        ASSERT_EQ(got.size(), reference[c].size());
        // With a largest reference value of 2 the tolerance is 2e-9; the added 1e-300 keeps it
        // above zero when the whole reference is zero.
        double scale = 0;
        for (double v : reference[c])
            scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], reference[c][i], 1e-9 * scale + 1e-300) << "sample " << i;
    }
}

// A sample that is no number spoils the slopes and means that read it and no
// others; a sweep too short for a slope has none; an empty one stays empty.
TEST(TraceOperators, NoNumberAndShortSweeps) {
    std::vector<double> x(10, 1.0);
    x[5] = kNaN;
    const std::vector<double> slope = Derivative(x, 1.0);
    const std::vector<double> mean = MovingAverage(x, 3);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The central difference at 5 reads its neighbours, not 5 itself.
        EXPECT_EQ(std::isnan(slope[i]), i == 4 || i == 6) << "slope at " << i;
        // The mean over three samples is centred, so index 5 is read by the means at 4, 5 and 6. A
        // running sum that had taken in the NaN would spoil the later ones too.
        EXPECT_EQ(std::isnan(mean[i]), i >= 4 && i <= 6) << "mean at " << i;
    }
    const std::vector<double> one = Derivative({2.0}, 1e-3);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(std::isnan(one[0]));
    for (const OperatorCase& op : Operators())
        EXPECT_TRUE(op.apply({}, 1e-3).empty()) << op.name;
}
