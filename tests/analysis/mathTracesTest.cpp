// The math traces' engine: expressions over a sweep of four inputs checked
// sample by sample against the same arithmetic in C++, the whole-sweep
// operators on sines whose slope and area are known, the units, and the
// expressions it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mathTraces.h"
#include "measurements.h"
#include "scaleFit.h"
#include "traceOperators.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInterval = 2e-6;
constexpr std::size_t kSamples = 1200;

/// Four inputs with something different on each; ch3 crosses zero exactly at
/// sample 600.
MathTraces::Sweep TestSweep() {
    MathTraces::Sweep sweep;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) * kInterval;
        sweep[0].push_back(1.2 * std::sin(2 * kPi * 1000 * t) + 0.1);
        sweep[1].push_back(0.8 * std::cos(2 * kPi * 3000 * t));
        sweep[2].push_back((static_cast<double>(i) - 600.0) / 300.0);
        sweep[3].push_back(i % 100 < 30 ? 3.3 : 0.0);
    }
    return sweep;
}

/// The trace of `text` as M1 over `sweep`, which must be available.
std::vector<double> Evaluated(const std::string& text, const MathTraces::Sweep& sweep) {
    MathTraces maths;
    const auto error = maths.SetExpression(0, text);
    EXPECT_FALSE(error) << text << ": " << error->Message();
    const MathTraceResult& result = maths.Evaluate(sweep, kInterval)[0];
    EXPECT_TRUE(result.available) << text << ": " << result.reason;
    return result.samples;
}

/// -(-(-( … ch1 … ))): muparser takes one sign before each bracket.
std::string SignsAndBrackets(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "-(";
    return text + "ch1" + std::string(depth, ')');
}

double Amplitude(const std::vector<double>& v, std::size_t from = 0) {
    const auto [low, high] = std::minmax_element(v.begin() + from, v.end());
    return (*high - *low) / 2;
}

}  // namespace

// Each per-sample part of the language against the same arithmetic.
TEST(MathTraces, PerSampleArithmetic) {
    using In = const std::array<double, 4>&;
    const struct {
        const char* text;
        std::function<double(In, double)> expected;
    } cases[] = {
        {"ch1 - ch2", [](In c, double) { return c[0] - c[1]; }},
        {"(ch1-ch2)*ch4/10", [](In c, double) { return (c[0] - c[1]) * c[3] / 10; }},
        {"-ch1^2 + 2^3^2", [](In c, double) { return -(c[0] * c[0]) + 512; }},
        {"ch1 > 0 ? ch1 : ch2 <= 0 ? ch2 : 0",
         [](In c, double) { return c[0] > 0    ? c[0]
                                   : c[1] <= 0 ? c[1]
                                               : 0; }},
        {"(ch1 >= ch2 && ch4 != 0) || ch2 == 0.8",
         [](In c, double) { return (c[0] >= c[1] && c[3] != 0) || c[1] == 0.8; }},
        {"abs(ch2) + sqrt(abs(ch1)) + exp(ch2)",
         [](In c, double) { return std::fabs(c[1]) + std::sqrt(std::fabs(c[0])) + std::exp(c[1]); }},
        {"log(ch4 + 1) + log10(ch4 + 1)",
         [](In c, double) { return std::log(c[3] + 1) + std::log10(c[3] + 1); }},
        {"sin(ch1) * cos(ch2)", [](In c, double) { return std::sin(c[0]) * std::cos(c[1]); }},
        {"min(ch1, ch2, ch4) + max(ch1, ch2)",
         [](In c, double) {
             return std::min({c[0], c[1], c[3]}) + std::max(c[0], c[1]);
         }},
        {"ch1 * 2k + 1M * ch2 + ch1 / 10ohm",
         [](In c, double) { return c[0] * 2000 + 1e6 * c[1] + c[0] / 10; }},
        {"ch1 * sin(2 * _pi * 1k * t) + _e",
         [](In c, double t) { return c[0] * std::sin(2 * kPi * 1000 * t) + std::exp(1.0); }},
    };
    const MathTraces::Sweep sweep = TestSweep();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<double> got = Evaluated(c.text, sweep);
        ASSERT_EQ(got.size(), kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) {
            const std::array<double, 4> in{sweep[0][i], sweep[1][i], sweep[2][i], sweep[3][i]};
            const double expected = c.expected(in, static_cast<double>(i) * kInterval);
            ASSERT_NEAR(got[i], expected, 1e-12 * std::max(1.0, std::fabs(expected))) << "sample " << i;
        }
    }
}

// The whole-sweep operators take their arguments' arrays, computed first,
// wherever they stand and however deep.
TEST(MathTraces, WholeSweepOperatorsInExpressions) {
    const MathTraces::Sweep sweep = TestSweep();
    std::vector<double> difference(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        difference[i] = sweep[0][i] - sweep[1][i];
    const struct {
        const char* text;
        std::function<double(std::size_t)> expected;
    } cases[] = {
        {"2 * diff(ch1) + ch2",
         [&](std::size_t i) { return 2 * Derivative(sweep[0], kInterval)[i] + sweep[1][i]; }},
        {"integ(ch1 - ch2)", [&](std::size_t i) { return Integral(difference, kInterval)[i]; }},
        {"lowpass(ch1 - ch2, 1.5k) - highpass(ch2, 200)",
         [&](std::size_t i) {
             return LowPass(difference, kInterval, 1500)[i] - HighPass(sweep[1], kInterval, 200)[i];
         }},
        {"avg(ch4, 2 * 5) + dcremove(ch1)",
         [&](std::size_t i) { return MovingAverage(sweep[3], 10)[i] + RemoveDc(sweep[0])[i]; }},
        {"diff(integ(ch1))",
         [&](std::size_t i) { return Derivative(Integral(sweep[0], kInterval), kInterval)[i]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<double> got = Evaluated(c.text, sweep);
        ASSERT_EQ(got.size(), kSamples);
        for (std::size_t i = 0; i < kSamples; i += 7)
            ASSERT_NEAR(got[i], c.expected(i), 1e-9 * std::max(1.0, std::fabs(c.expected(i))))
                << "sample " << i;
    }
}

// A 1 kHz sine of amplitude A: its slope peaks at 2 pi f A and its integral
// swings with amplitude A / (2 pi f), for amplitudes and sample rates a sweep has.
TEST(MathTraces, SlopeAndAreaOfASine) {
    for (double amplitude : {0.05, 1.0, 4.5}) {
        for (double interval : {1e-6, 5e-6}) {
            SCOPED_TRACE(testing::Message() << "A = " << amplitude << " V, " << interval * 1e6 << " us");
            MathTraces::Sweep sweep;
            for (int i = 0; i < 4000; ++i)
                sweep[0].push_back(amplitude * std::sin(2 * kPi * 1000 * i * interval));
            MathTraces maths;
            ASSERT_FALSE(maths.SetExpression(0, "diff(ch1)"));
            ASSERT_FALSE(maths.SetExpression(1, "integ(ch1)"));
            const auto& results = maths.Evaluate(sweep, interval);
            const double w = 2 * kPi * 1000;
            // Within the truncation error of a central difference, (w dt)^2 / 6,
            // and of the trapezoid rule, (w dt)^2 / 12.
            const double tolerance = (w * interval) * (w * interval) / 4;
            EXPECT_NEAR(Amplitude(results[0].samples), w * amplitude, tolerance * w * amplitude);
            EXPECT_NEAR(Amplitude(results[1].samples), amplitude / w, tolerance * amplitude / w);
        }
    }
}

TEST(MathTraces, UnitsFollowTheExpression) {
    const struct {
        const char* text;
        const char* unit;
    } cases[] = {
        {"ch1 - ch2", "V"},
        {"2 * ch1 + 0.5", "V"},
        {"-ch3 / 4", "V"},
        {"ch1 * ch2", "W"},
        {"ch1 * ch2 / 100", "W"},
        {"ch1 / 10ohm", "A"},
        {"ch1 * ch2 / ch3", "A"},
        {"diff(ch1)", "V/s"},
        {"integ(ch1)", "V·s"},
        {"integ(ch1 * ch2)", "W·s"},
        {"diff(diff(ch1))", "V/s²"},
        {"lowpass(ch1, 1k)", "V"},
        {"avg(ch1 * ch2, 8)", "W"},
        {"dcremove(ch4)", "V"},
        {"abs(ch1)", "V"},
        {"max(ch1, ch2, 0)", "V"},
        {"ch1 > 0 ? ch1 : 0", "V"},
        {"ch1 ^ 2", "V²"},
        {"sqrt(ch1 ^ 2)", "V"},
        {"ch1 / ch2", ""},
        {"ch1 > ch2", ""},
        {"1.5", "V"},
        {"t", "s"},
        {"1 / t", "Hz"},
        {"ch1 + t", "?"},
        {"sin(ch1)", "?"},
        {"ch1 > 0 ? ch1 : t", "?"},
        {"sqrt(ch1)", "?"},
        {"exp(ch1 / ch2)", ""},
    };
    for (const auto& c : cases) {
        MathTraces maths;
        ASSERT_FALSE(maths.SetExpression(2, c.text)) << c.text;
        EXPECT_EQ(maths.Unit(2), c.unit) << c.text;
    }
}

// A trace that reads another takes its unit, the user's where set; the user's
// unit of a trace replaces the derived one until cleared.
TEST(MathTraces, UnitsThroughOtherTracesAndTheUsersUnit) {
    MathTraces maths;
    ASSERT_FALSE(maths.SetExpression(0, "ch1 * ch2"));
    ASSERT_FALSE(maths.SetExpression(1, "integ(m1)"));
    EXPECT_EQ(maths.Unit(1), "W·s");
    maths.SetUnit(0, "A");
    EXPECT_EQ(maths.Unit(0), "A");
    EXPECT_EQ(maths.DerivedUnit(0), "W");
    EXPECT_EQ(maths.Unit(1), "A·s");
    maths.SetUnit(0, "furlongs");
    EXPECT_EQ(maths.Unit(1), "?");
    maths.SetUnit(0, "");
    EXPECT_EQ(maths.Unit(1), "W·s");
}

// The error says where (the column, 1 for the first character) and why.
TEST(MathTraces, RefusedExpressionsSayWhereAndWhy) {
    const struct {
        const char* text;
        std::size_t column;
        const char* why;
    } cases[] = {
        {"", 1, "empty"},
        {"   ", 1, "empty"},
        {"ch1 +* 2", 6, "Unexpected operator \"*\""},
        {"ch1 + foo", 7, "unknown name \"foo\""},
        {"ch5 * 2", 1, "unknown name \"ch5\""},
        {"tan(ch1)", 1, "unknown name \"tan\""},
        {"(ch1 - ch2", 11, "parenthesis"},
        {"abs(ch1) +", 11, "end of expression"},
        {"lowpass(ch1)", 12, "Too few parameters"},
        {"diff(ch1, 2)", 12, "Too many parameters"},
        {"ch1 = 3", 5, "assignment"},
        {"ch1, ch2", 4, "one result"},
        {"lowpass(ch1, ch2)", 14, "lowpass's corner frequency must be a constant number"},
        {"highpass(ch1, -1k)", 15, "highpass's corner frequency must be above 0"},
        {"ch2 + avg(ch1, 2.5)", 16, "avg's length must be a whole number"},
        {"avg(ch1, 1/0)", 10, "above 0"},
        {"ch1 − ch2", 5, "unknown name"},  // a typographic minus: the column counts it as one character
    };
    for (const auto& c : cases) {
        MathTraces maths;
        const auto error = maths.SetExpression(0, c.text);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->column, c.column) << c.text << ": " << error->Message();
        EXPECT_NE(error->why.find(c.why), std::string::npos) << c.text << ": " << error->Message();
        EXPECT_EQ(error->Message().rfind("column " + std::to_string(c.column) + ": ", 0), 0u);
        EXPECT_EQ(maths.Expression(0), "");
    }
    // Brackets or signs nested past any use are refused rather than recursed into.
    for (const std::string& deep :
         {"ch2 + " + std::string(150, '(') + "ch1" + std::string(150, ')'), SignsAndBrackets(150)}) {
        const auto error = MathTraces().Check(0, deep);
        ASSERT_TRUE(error) << deep;
        EXPECT_NE(error->why.find("nested too deeply"), std::string::npos) << error->Message();
    }
}

// A refused expression changes nothing: the trace keeps its last good one,
// its values and its unit; checking alone never changes the trace.
TEST(MathTraces, ARefusedExpressionKeepsTheLastGoodOne) {
    const MathTraces::Sweep sweep = TestSweep();
    MathTraces maths;
    ASSERT_FALSE(maths.SetExpression(0, "ch1 * ch2"));
    ASSERT_TRUE(maths.SetExpression(0, "ch1 * (ch2"));
    ASSERT_TRUE(maths.SetExpression(0, "m1 + 1"));
    EXPECT_FALSE(maths.Check(0, "ch3 - 1"));
    EXPECT_EQ(maths.Expression(0), "ch1 * ch2");
    EXPECT_EQ(maths.Unit(0), "W");
    const MathTraceResult& result = maths.Evaluate(sweep, kInterval)[0];
    ASSERT_TRUE(result.available);
    EXPECT_DOUBLE_EQ(result.samples[100], sweep[0][100] * sweep[1][100]);
}

// Math of math in any order of the traces; a trace that reads itself, or a
// cycle through others, is refused with the column of the reference that
// closes it and the traces it runs through.
TEST(MathTraces, MathOfMathWithoutCycles) {
    const MathTraces::Sweep sweep = TestSweep();
    MathTraces maths;
    ASSERT_FALSE(maths.SetExpression(3, "ch1 - ch2"));
    ASSERT_FALSE(maths.SetExpression(1, "m4 * 2"));
    ASSERT_FALSE(maths.SetExpression(0, "m2 + m4 + diff(m4)"));
    const auto& results = maths.Evaluate(sweep, kInterval);
    ASSERT_TRUE(results[0].available) << results[0].reason;
    const std::vector<double> slope = Derivative(results[3].samples, kInterval);
    for (std::size_t i = 0; i < kSamples; i += 50) {
        const double m4 = sweep[0][i] - sweep[1][i];
        EXPECT_NEAR(results[3].samples[i], m4, 1e-15);
        EXPECT_NEAR(results[1].samples[i], 2 * m4, 1e-15);
        EXPECT_NEAR(results[0].samples[i], 3 * m4 + slope[i], 1e-9);
    }

    const auto self = maths.Check(2, "ch1 + m3");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->Message(), "column 7: M3 cannot refer to itself");
    const auto cycle = maths.SetExpression(3, "ch1 + lowpass(m1, 1k)");
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->Message(), "column 15: a cycle: M4 → M1 → M2 → M4");
    EXPECT_EQ(maths.Expression(3), "ch1 - ch2");
    // Once M1 reads neither M2 nor M4, M4 may read M1.
    ASSERT_FALSE(maths.SetExpression(0, "m2 * 3"));
    EXPECT_TRUE(maths.Check(3, "ch1 + lowpass(m1, 1k)").has_value());
    ASSERT_FALSE(maths.SetExpression(0, "ch3 * 3"));
    EXPECT_FALSE(maths.Check(3, "ch1 + lowpass(m1, 1k)").has_value());
}

// A division by zero or another non-finite value gives NaN there and nothing
// the measurements can read; the other samples keep their values.
TEST(MathTraces, NonFiniteValuesAreNoNumbers) {
    const MathTraces::Sweep sweep = TestSweep();
    const std::vector<double> everywhere = Evaluated("ch1 / 0", sweep);
    ASSERT_EQ(everywhere.size(), kSamples);
    EXPECT_TRUE(std::all_of(everywhere.begin(), everywhere.end(), [](double v) { return std::isnan(v); }));
    SweepFacts facts;
    facts.intervalS = kInterval;
    facts.resolutionV = 1e-3;
    const Measurement measured = Measure(everywhere, facts);
    for (Quantity q : {Quantity::Mean, Quantity::Maximum, Quantity::Rms, Quantity::Frequency})
        EXPECT_FALSE(ReadingOf(measured.readings, q).valid) << QuantityName(q);

    const struct {
        const char* text;
        std::function<bool(std::size_t)> noNumber;
    } cases[] = {
        {"1 / ch3", [](std::size_t i) { return i == 600; }},
        {"sqrt(ch3)", [](std::size_t i) { return i < 600; }},
        {"log(ch4)", [](std::size_t i) { return i % 100 >= 30; }},
        {"exp(ch3 * 1000)", [](std::size_t i) { return std::exp((i - 600.0) / 300.0 * 1000) > 1.7e308; }},
    };
    for (const auto& c : cases) {
        const std::vector<double> got = Evaluated(c.text, sweep);
        ASSERT_EQ(got.size(), kSamples);
        for (std::size_t i = 0; i < kSamples; ++i)
            ASSERT_EQ(std::isnan(got[i]), c.noNumber(i)) << c.text << " at sample " << i << ": " << got[i];
    }
}

// A trace is unavailable, with the reason, when an input or a trace it reads
// is missing; it never reads past the shortest input it uses.
TEST(MathTraces, UnavailableTracesSayWhy) {
    MathTraces::Sweep sweep = TestSweep();
    sweep[1].clear();
    sweep[2].resize(500);
    MathTraces maths;
    ASSERT_FALSE(maths.SetExpression(0, "ch1 + diff(ch2)"));
    ASSERT_FALSE(maths.SetExpression(1, "m1 * 2"));
    ASSERT_FALSE(maths.SetExpression(2, "ch1 + ch3 + t"));
    ASSERT_FALSE(maths.SetExpression(3, "m3"));
    const auto& results = maths.Evaluate(sweep, kInterval);
    EXPECT_FALSE(results[0].available);
    EXPECT_EQ(results[0].reason, "Ch2 is off");
    EXPECT_FALSE(results[1].available);
    EXPECT_EQ(results[1].reason, "M1: Ch2 is off");
    ASSERT_TRUE(results[2].available);
    EXPECT_EQ(results[2].samples.size(), 500u);
    ASSERT_TRUE(results[3].available);
    EXPECT_EQ(results[3].samples.size(), 500u);

    maths.ClearExpression(2);
    EXPECT_EQ(maths.Evaluate(sweep, kInterval)[3].reason, "M3: M3 has no expression");
    // Only what is wanted, and what that reads, is computed.
    maths.SetExpression(2, "ch1");
    const auto& wanted = maths.Evaluate(sweep, kInterval, {false, false, false, true});
    EXPECT_TRUE(wanted[3].available);
    EXPECT_TRUE(wanted[2].available);
    EXPECT_FALSE(wanted[0].available);

    MathTraces constant;
    ASSERT_FALSE(constant.SetExpression(0, "2 * sin(2 * _pi * 5k * t)"));
    EXPECT_EQ(constant.Evaluate(sweep, kInterval)[0].samples.size(), kSamples);
    EXPECT_EQ(constant.Evaluate(MathTraces::Sweep{}, kInterval)[0].reason, "no sweep yet");
    EXPECT_EQ(constant.Evaluate(sweep, 0.0)[0].reason, "no sweep yet");
}

TEST(ScaleFit, OneTwoFiveStepThatShowsTheTraceInEightDivisions) {
    const struct {
        std::vector<double> samples;
        double perDivision;
        double centre;
    } cases[] = {
        {{-1.0, 1.0}, 0.5, 0.0},                   // 2 over 8 is 0.25: 0.5
        {{0.0, 1.6}, 0.2, 0.8},                    // exactly 0.2 a division
        {{0.0, 1.61}, 0.5, 0.805},                 // a hair more
        {{100.0, 103.0}, 0.5, 101.5},              // offset far from zero
        {{-2e-6, 2e-6, std::nan("")}, 5e-7, 0.0},  // NaN left out
        {{-7000.0, 9000.0}, 2000.0, 1000.0},
        {{2.5, 2.5}, 0.5, 2.5},  // flat: its level within 8 divisions of zero
        {{0.0, 0.0}, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        ScaleFit fit;
        ASSERT_TRUE(FitScale(c.samples, 8, &fit));
        EXPECT_DOUBLE_EQ(fit.perDivision, c.perDivision) << c.samples.front() << " to " << c.samples[1];
        EXPECT_DOUBLE_EQ(fit.centre, c.centre);
    }
    ScaleFit fit;
    EXPECT_FALSE(FitScale({std::nan(""), INFINITY}, 8, &fit));
    EXPECT_FALSE(FitScale({}, 8, &fit));
}
