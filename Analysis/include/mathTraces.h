// The math traces M1 … M4: an expression each over the inputs of a sweep and
// over one another, compiled when it changes and evaluated once a sweep, on
// the thread that owns the engine (muparser has no locking).
#ifndef VANTOR_MATH_TRACES_H
#define VANTOR_MATH_TRACES_H

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mathExpression.h"

/// One math trace's samples of the last sweep evaluated.
struct MathTraceResult {
    /// False when it could not be computed: an input it reads is off, it has
    /// no expression, no sweep has come; `reason` then says which.
    bool available = false;
    std::string reason;
    /// As many as the sweep's; NaN where the value is not finite.
    std::vector<double> samples;
};

class MathTraces {
public:
    /// Each input's volts, index 0 for ch1; empty for an input that is off.
    using Sweep = std::array<std::vector<double>, kMathInputs>;

    MathTraces();
    ~MathTraces();

    /// Whether `text` would be taken for trace `trace` (0 for M1), and where
    /// and why not; nothing changes.
    std::optional<ExpressionError> Check(int trace, const std::string& text) const;
    /// Takes `text` for trace `trace`, or, refused, keeps the expression it had.
    std::optional<ExpressionError> SetExpression(int trace, const std::string& text);
    /// Leaves the trace without an expression: it and every trace reading it
    /// become unavailable.
    void ClearExpression(int trace);
    /// The last expression taken; empty if none.
    const std::string& Expression(int trace) const { return traces_[trace].text; }

    /// The user's unit for the trace; empty follows the expression again.
    void SetUnit(int trace, const std::string& unit) { traces_[trace].unit = unit; }
    /// The user's unit, or the one derived from the expression: "V", "W",
    /// "A", "V/s", "V·s", ... and "?" where there is no telling.
    std::string Unit(int trace) const;
    std::string DerivedUnit(int trace) const;

    /// Computes the traces in `wanted` (all by default) and those they read,
    /// from one sweep of samples `intervalS` apart. The results stay until the
    /// next call; traces neither wanted nor read are left unavailable.
    const std::array<MathTraceResult, kMathTraces>& Evaluate(const Sweep& sweep, double intervalS,
                                                             std::array<bool, kMathTraces> wanted = {
                                                                 true, true, true, true});
    const MathTraceResult& Result(int trace) const { return results_[trace]; }

    /// "M1" for 0.
    static std::string Name(int trace);

private:
    struct Trace {
        std::string text;
        std::string unit;
        std::unique_ptr<MathExpression> expression;
    };

    std::unique_ptr<MathExpression> Compiled(int trace, const std::string& text,
                                             std::optional<ExpressionError>* error) const;
    /// The traces from `trace` back to itself along what they read, if any,
    /// `trace` reading `candidate` in place of its own expression.
    std::vector<int> Cycle(int trace, const MathExpression& candidate) const;
    MathUnit DerivedMathUnit(int trace) const;
    void Compute(int trace, const Sweep& sweep, double intervalS, std::array<int, kMathTraces>* state);

    std::array<Trace, kMathTraces> traces_;
    std::array<MathTraceResult, kMathTraces> results_;
};

#endif  // VANTOR_MATH_TRACES_H
