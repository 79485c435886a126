// One math expression compiled for evaluation over a sweep: muparser
// evaluates its per-sample part, sample by sample in its scalar evaluation
// (its bulk evaluation would spread over every core through OpenMP), and the
// whole-sweep operators are computed first, over their arguments' arrays, and
// bound to it as variables.
//
// The language: the inputs ch1 … ch4 (volts), the time t from the sweep's
// first sample (seconds), the other math traces m1 … m4, numbers with the
// postfixes k and M, the constants _pi and _e, + - * / ^, the comparisons
// == != < > <= >=, && ||, the conditional c ? a : b, abs, sqrt, exp, log
// (natural), log10, sin, cos, min, max, a resistance `R ohm` (so that
// `ch1 / 10ohm` reads in amperes), and the whole-sweep operators
//     diff(x)          the derivative (numpy's gradient)
//     integ(x)         the integral from the sweep's start (trapezoid)
//     lowpass(x, fc)   first-order low-pass, corner fc in Hz (a constant: `1k`)
//     highpass(x, fc)  first-order high-pass
//     avg(x, N)        the mean of N samples centred on each
//     dcremove(x)      x less its mean over the sweep
// Not thread-safe: muparser has no locking, so each thread has its own.
#ifndef VANTOR_MATH_EXPRESSION_H
#define VANTOR_MATH_EXPRESSION_H

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "mathUnits.h"

constexpr int kMathInputs = 4;
constexpr int kMathTraces = 4;

/// Where and why an expression was refused.
struct ExpressionError {
    std::size_t column = 1;  ///< 1 for the first character
    std::string why;

    /// "column 5: unexpected \")\"".
    std::string Message() const;
};

/// What an evaluation reads: the inputs' and the other math traces' samples
/// (null where not available) and how many samples to make.
struct EvaluationSources {
    std::array<const std::vector<double>*, kMathInputs> inputs{};
    std::array<const std::vector<double>*, kMathTraces> maths{};
    std::size_t length = 0;
    double intervalS = 0.0;
};

class MathExpression {
public:
    /// The compiled `text`, or null with `error` saying where and why not.
    static std::unique_ptr<MathExpression> Compile(const std::string& text, ExpressionError* error);
    ~MathExpression();
    MathExpression(const MathExpression&) = delete;
    MathExpression& operator=(const MathExpression&) = delete;

    bool UsesInput(int input) const;  ///< 0 for ch1, inside operators' arguments too
    bool UsesMath(int trace) const;   ///< 0 for m1
    /// The column of the first mention of math trace `trace`.
    std::size_t ColumnOfMath(int trace) const;

    /// The unit of the value, given those of the math traces it reads.
    MathUnit Unit(const std::array<MathUnit, kMathTraces>& mathUnits) const;

    /// `sources.length` samples into `samples`. A non-finite value (a division
    /// by zero, the log of a negative) is NaN. Every source it uses must hold
    /// at least that many samples; if one does not, every sample is NaN.
    void Evaluate(const EvaluationSources& sources, std::vector<double>* samples);

private:
    struct Part;
    explicit MathExpression(std::unique_ptr<Part> whole);
    std::unique_ptr<Part> whole_;
};

#endif  // VANTOR_MATH_EXPRESSION_H
