/*
 * Keeps the expressions of the math traces, which may read the input channels and one another, and
 * computes their units and samples. A new expression is compiled and checked for cycles before it
 * is stored, and the recursion in DerivedMathUnit and Compute relies on that check to end.
 * Evaluate marks every result as not computed, then has Compute fill in the wanted traces, each
 * after the traces it reads. A trace that cannot be computed carries a reason, which passes on to
 * the traces that read it.
 */
#include "mathTraces.h"

#include <algorithm>
#include <cmath>

namespace {

std::string InputLabel(int input) {
    return "Ch" + std::to_string(input + 1);
}

}  // namespace

MathTraces::MathTraces() {
    for (int k = 0; k < kMathTraces; ++k)
        results_[k].reason = Name(k) + " has no expression";
}

MathTraces::~MathTraces() = default;

std::string MathTraces::Name(int trace) {
    return "M" + std::to_string(trace + 1);
}

// Returns null and fills the error if the text does not compile or would close a cycle; otherwise
// the error stays empty, which callers take as success. Stored expressions are not changed, so
// Check can use it for a trial run.
std::unique_ptr<MathExpression> MathTraces::Compiled(int trace, const std::string& text,
                                                     std::optional<ExpressionError>* error) const {
    ExpressionError refusal;
    std::unique_ptr<MathExpression> expression = MathExpression::Compile(text, &refusal);
    if (expression) {
        const std::vector<int> cycle = Cycle(trace, *expression);
        if (!cycle.empty()) {
            // The second entry of the cycle is the trace that the new text itself reads, so it is
            // the one with a column in this text. The later steps lie in other traces'
            // expressions.
            refusal.column = expression->ColumnOfMath(cycle[1]);
            if (cycle.size() == 2) {
                refusal.why = Name(trace) + " cannot refer to itself";
            } else {
                refusal.why = "a cycle: ";
                for (std::size_t i = 0; i < cycle.size(); ++i)
                    refusal.why += (i == 0 ? "" : " → ") + Name(cycle[i]);
            }
            expression.reset();
        }
    }
    if (!expression)
        *error = refusal;
    return expression;
}

std::vector<int> MathTraces::Cycle(int trace, const MathExpression& candidate) const {
    auto reads = [&](int from, int to) {
        // The candidate stands in for whatever the trace holds now, so the search sees the graph
        // as it would be after the change.
        const MathExpression* e = from == trace ? &candidate : traces_[from].expression.get();
        return e != nullptr && e->UsesMath(to);
    };
    // Depth first from `trace`; a path of at most four traces.
    std::vector<int> path{trace};
    std::array<bool, kMathTraces> seen{};
    std::vector<int> found;
    auto visit = [&](auto&& self, int from) -> bool {
        for (int to = 0; to < kMathTraces; ++to) {
            if (!reads(from, to))
                continue;
            if (to == trace) {
                // The path closes with the starting trace: if M1 reads M2 and M2 reads M3, giving
                // M3 an expression that reads M1 finds M3, M1, M2, M3. A trace that reads itself
                // gives just two entries.
                found = path;
                found.push_back(trace);
                return true;
            }
            // Marks are never taken back: a trace that did not lead to the start once will not do
            // so by another path.
            if (seen[to])
                continue;
            seen[to] = true;
            path.push_back(to);
            if (self(self, to))
                return true;
            path.pop_back();
        }
        return false;
    };
    visit(visit, trace);
    return found;
}

std::optional<ExpressionError> MathTraces::Check(int trace, const std::string& text) const {
    std::optional<ExpressionError> error;
    Compiled(trace, text, &error);
    return error;
}

std::optional<ExpressionError> MathTraces::SetExpression(int trace, const std::string& text) {
    std::optional<ExpressionError> error;
    std::unique_ptr<MathExpression> expression = Compiled(trace, text, &error);
    // A refused text leaves the previous expression and its text in place.
    if (expression) {
        traces_[trace].expression = std::move(expression);
        traces_[trace].text = text;
    }
    return error;
}

void MathTraces::ClearExpression(int trace) {
    traces_[trace].expression.reset();
    traces_[trace].text.clear();
}

MathUnit MathTraces::DerivedMathUnit(int trace) const {
    const MathExpression* expression = traces_[trace].expression.get();
    if (expression == nullptr)
        return MathUnit::Unknown();
    // No cycles are ever taken, so this ends.
    std::array<MathUnit, kMathTraces> units;
    for (int k = 0; k < kMathTraces; ++k) {
        if (!expression->UsesMath(k))
            continue;
        // A unit set by hand takes precedence over the derived one. If its name cannot be read as
        // a unit, the traces that build on it get an unknown unit, though Unit still returns the
        // name as it was set.
        units[k] = traces_[k].unit.empty() ? DerivedMathUnit(k)
                                           : MathUnitFromName(traces_[k].unit).value_or(MathUnit::Unknown());
    }
    return expression->Unit(units);
}

std::string MathTraces::DerivedUnit(int trace) const {
    return MathUnitName(DerivedMathUnit(trace));
}

std::string MathTraces::Unit(int trace) const {
    return traces_[trace].unit.empty() ? DerivedUnit(trace) : traces_[trace].unit;
}

const std::array<MathTraceResult, kMathTraces>& MathTraces::Evaluate(const Sweep& sweep, double intervalS,
                                                                     std::array<bool, kMathTraces> wanted) {
    std::array<int, kMathTraces> state{};  // 0 not yet, 1 under way, 2 done
    for (int k = 0; k < kMathTraces; ++k) {
        // Samples from an earlier call are not cleared here, so they mean nothing unless the
        // result is marked available.
        results_[k].available = false;
        results_[k].reason = Name(k) + " is not computed";
    }
    for (int k = 0; k < kMathTraces; ++k)
        if (wanted[k])
            Compute(k, sweep, intervalS, &state);
    return results_;
}

void MathTraces::Compute(int trace, const Sweep& sweep, double intervalS,
                         std::array<int, kMathTraces>* state) {
    // A trace read by several others is computed once per Evaluate.
    if ((*state)[trace] != 0)
        return;
    (*state)[trace] = 1;
    MathTraceResult& result = results_[trace];
    auto unavailable = [&](std::string reason) {
        result.available = false;
        result.reason = std::move(reason);
        result.samples.clear();
        (*state)[trace] = 2;
    };
    MathExpression* expression = traces_[trace].expression.get();
    if (expression == nullptr)
        return unavailable(Name(trace) + " has no expression");

    EvaluationSources sources;
    sources.intervalS = intervalS;
    bool readsAny = false;
    std::size_t length = sweep[0].size();
    for (int k = 0; k < kMathTraces; ++k) {
        if (!expression->UsesMath(k))
            continue;
        // A trace that is read gets computed even if it was not wanted, and its result then shows
        // as available too.
        Compute(k, sweep, intervalS, state);
        // Reasons chain up: if M1 reads M2 and M2 reads an input that is off, M1 reports "M2: Ch1
        // is off".
        if (!results_[k].available)
            return unavailable(Name(k) + ": " + results_[k].reason);
        // The pointer stays good until the evaluation below: the results sit in a fixed array, and
        // a finished trace is not computed again.
        sources.maths[k] = &results_[k].samples;
        // The first source sets the length and later ones can only shorten it: a trace of 1000
        // samples with an input of 800 gives 800. The starting value counts only when nothing is
        // read.
        length = readsAny ? std::min(length, results_[k].samples.size()) : results_[k].samples.size();
        readsAny = true;
    }
    for (int k = 0; k < kMathInputs; ++k) {
        if (!expression->UsesInput(k))
            continue;
        if (sweep[k].empty())
            return unavailable(InputLabel(k) + " is off");
        sources.inputs[k] = &sweep[k];
        length = readsAny ? std::min(length, sweep[k].size()) : sweep[k].size();
        readsAny = true;
    }
    // An expression of time and constants alone spans the sweep the inputs took.
    if (!readsAny)
        for (const std::vector<double>& input : sweep)
            length = std::max(length, input.size());
    // Written as a negation so that a NaN interval is caught as well.
    if (length == 0 || !(intervalS > 0) || !std::isfinite(intervalS))
        return unavailable("no sweep yet");
    sources.length = length;
    expression->Evaluate(sources, &result.samples);
    result.available = true;
    result.reason.clear();
    (*state)[trace] = 2;
}
