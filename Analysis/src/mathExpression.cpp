/*
 * Compiles a typed formula over input channels, math traces and time, then computes its value for
 * each sample of a sweep and infers the unit of the result. Compile checks the whole text with
 * muparser, parses it into a syntax tree and has Part::Build turn the tree into nested parts. Each
 * part is a per-sample muparser expression whose variables live in a slot array, and every
 * whole-sweep operator such as lowpass becomes a variable fed from a child part. Evaluation
 * therefore runs from the inside out: child parts first, then the operators over their full
 * results, then the outer expression sample by sample. Units take a separate path, walking the
 * stored tree without evaluating anything.
 */
#include "mathExpression.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "mathSyntax.h"
#include "traceOperators.h"

namespace {

// Marks a sample that has no value, either because a source is missing or too short or because the
// result is not finite.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// A new value needs a row in kOperators and a case in Apply, and InferCall has to know about it if
// it changes the unit.
enum class SweepOperator { Derivative, Integral, LowPass, HighPass, MovingAverage, RemoveDc };

struct OperatorForm {
    const char* name;
    SweepOperator op;
    /// What the second argument is, or null for an operator of one.
    const char* parameter;
};

// A non-null parameter is what makes an operator take two arguments, both in the check that
// Compile runs and when Build reads the second argument.
const OperatorForm kOperators[] = {
    {"diff", SweepOperator::Derivative, nullptr},
    {"integ", SweepOperator::Integral, nullptr},
    {"lowpass", SweepOperator::LowPass, "corner frequency"},
    {"highpass", SweepOperator::HighPass, "corner frequency"},
    {"avg", SweepOperator::MovingAverage, "length"},
    {"dcremove", SweepOperator::RemoveDc, nullptr},
};

// Returns a pointer into the static table, so it stays valid for the whole run. Null means the
// name is an ordinary per-sample function or is not known here.
const OperatorForm* FindOperator(const std::string& name) {
    for (const OperatorForm& form : kOperators)
        if (name == form.name)
            return &form;
    return nullptr;
}

// Slots of the variables every part defines; the whole-sweep operators'
// results follow them.
constexpr int kTimeSlot = kMathInputs;
// The slots run inputs, time, math traces, operator results. Part::Evaluate tells the sources
// apart by comparing a slot number with these bounds, so the order must change there too.
constexpr int kFirstMathSlot = kTimeSlot + 1;
constexpr int kFirstOperatorSlot = kFirstMathSlot + kMathTraces;

// Indices count from 0 and names from 1, so input 0 is ch1.
std::string InputName(int input) {
    return "ch" + std::to_string(input + 1);
}
std::string MathName(int trace) {
    return "m" + std::to_string(trace + 1);
}
std::string OperatorSlotName(std::size_t k) {
    return "_sweep" + std::to_string(k);
}

// Serves the ohm postfix, which changes the unit but not the number, and stands in for the
// one-argument sweep operators while Compile checks the text.
double Same(double v) {
    return v;
}
double Thousand(double v) {
    return v * 1e3;
}
double Million(double v) {
    return v * 1e6;
}
// Stands in for the sweep operators with a parameter during the check, so that muparser insists on
// exactly two arguments.
double FirstOfTwo(double a, double) {
    return a;
}
// The array and count signature is how muparser passes a variable number of arguments, which lets
// min and max take more than two.
double Minimum(const double* values, int count) {
    return *std::min_element(values, values + count);
}
double Maximum(const double* values, int count) {
    return *std::max_element(values, values + count);
}
double Abs(double v) {
    return std::fabs(v);
}
double Sqrt(double v) {
    return std::sqrt(v);
}
double Exp(double v) {
    return std::exp(v);
}
double Log(double v) {
    return std::log(v);
}
double Log10(double v) {
    return std::log10(v);
}
double Sin(double v) {
    return std::sin(v);
}
double Cos(double v) {
    return std::cos(v);
}

/// The functions and postfixes of the language, and nothing of muparser's
/// own beyond its operators and constants.
void DefineLanguage(mu::Parser& parser) {
    // Clearing comes first, since it would also drop the functions defined below. The checking
    // parser, the parameter parser and each part's parser are all set up here, so they agree on
    // the language.
    parser.ClearFun();
    parser.DefineFun("abs", Abs);
    parser.DefineFun("sqrt", Sqrt);
    parser.DefineFun("exp", Exp);
    // This is the natural logarithm; log10 is the one to base ten.
    parser.DefineFun("log", Log);
    parser.DefineFun("log10", Log10);
    parser.DefineFun("sin", Sin);
    parser.DefineFun("cos", Cos);
    parser.DefineFun("min", Minimum);
    parser.DefineFun("max", Maximum);
    parser.DefinePostfixOprt("k", Thousand);
    parser.DefinePostfixOprt("M", Million);
    parser.DefinePostfixOprt("ohm", Same);
}

/// muparser's message without the position it appends (the column is given
/// apart) and its full stop.
std::string Reason(const mu::ParserError& error) {
    // An unknown name gets its own wording, which quotes the offending token.
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN)
        return "unknown name \"" + error.GetToken() + "\"";
    std::string message = error.GetMsg();
    for (const char* tail : {" at expression position", " at position"}) {
        const std::size_t at = message.find(tail);
        if (at != std::string::npos)
            message.erase(at);
    }
    // Runs after the position is cut off, because the cut can leave a full stop or spaces at the
    // end.
    while (!message.empty() && (message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

/// The column of a byte offset, in characters: the window counts what the
/// user typed, and UTF-8 takes several bytes for some of it.
std::size_t ColumnAt(std::size_t offset, const std::string& text) {
    // Clamped so that an error reported past the end of the text gives the column just after the
    // last character.
    offset = std::min(offset, text.size());
    // UTF-8 continuation bytes have the form 10xxxxxx. In "é+x" the x is at byte 3 with one
    // continuation byte before it, so its column is 3 - 1 + 1 = 3.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    return static_cast<std::size_t>(offset -
                                    std::count_if(text.begin(), text.begin() + offset, continuation)) +
           1;
}

/// The samples of `samples` after a whole-sweep operator.
std::vector<double> Apply(SweepOperator op, double parameter, const std::vector<double>& samples,
                          double intervalS) {
    switch (op) {
        case SweepOperator::Derivative:
            return Derivative(samples, intervalS);
        case SweepOperator::Integral:
            return Integral(samples, intervalS);
        case SweepOperator::LowPass:
            return LowPass(samples, intervalS, parameter);
        case SweepOperator::HighPass:
            return HighPass(samples, intervalS, parameter);
        case SweepOperator::MovingAverage:
            // The cast loses nothing, since TakeParameter has accepted only whole lengths from 1
            // to 1e7.
            return MovingAverage(samples, static_cast<std::size_t>(parameter));
        case SweepOperator::RemoveDc:
            return RemoveDc(samples);
    }
    return samples;
}

/// A unit as inferred, and whether the value is a bare number that takes on
/// the unit of whatever it meets (the 2 in `2 * ch1`, the 0.5 in `ch1 + 0.5`).
struct Inferred {
    MathUnit unit;
    bool bare;
};

/// The unit two values share where they meet (a sum, a min, the branches of
/// a conditional).
Inferred Common(const Inferred& a, const Inferred& b) {
    // The bare side gives way, so ch1 + 0.5 is in volts. If both are bare the result is b and
    // stays bare.
    if (a.bare)
        return b;
    if (b.bare)
        return a;
    // Units that differ, as in ch1 + t, give Unknown rather than an error, so the formula still
    // evaluates.
    return {a.unit == b.unit ? a.unit : MathUnit::Unknown(), false};
}

// Reads a literal exponent, looking through any signs in front of it. For -2 the inner call stores
// 2 and the outer one negates it. On false, *value is left untouched.
bool WholeNumber(const SyntaxNode& node, int* value) {
    if (node.kind == SyntaxNode::Kind::Unary && WholeNumber(node.children[0], value)) {
        if (node.text == "-")
            *value = -*value;
        return true;
    }
    if (node.kind != SyntaxNode::Kind::Number)
        return false;
    const double v = std::strtod(node.text.c_str(), nullptr);
    // The limit of 64 keeps the exponent well inside int and the power of the unit within reason.
    if (v != std::floor(v) || std::fabs(v) > 64)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Declared ahead because Infer and the two functions below call each other.
Inferred Infer(const SyntaxNode& node, const std::array<MathUnit, kMathTraces>& mathUnits);

Inferred InferCall(const SyntaxNode& node, const std::array<MathUnit, kMathTraces>& mathUnits) {
    std::vector<Inferred> args;
    for (const SyntaxNode& child : node.children)
        args.push_back(Infer(child, mathUnits));
    if (args.empty())
        return {MathUnit::Unknown(), false};
    const std::string& f = node.text;
    if (const OperatorForm* form = FindOperator(f)) {
        // The second argument of an operator has no say in the unit. A bare first argument counts
        // as unitless, so diff(3) is in 1/s and no longer bare.
        const MathUnit unit = args[0].bare ? MathUnit::None() : args[0].unit;
        if (form->op == SweepOperator::Derivative)
            return {unit / MathUnit::Second(), false};
        if (form->op == SweepOperator::Integral)
            return {unit * MathUnit::Second(), false};
        // Filters, averages and DC removal leave the unit alone and keep a bare number bare.
        return {unit, args[0].bare};
    }
    if (f == "abs" || f == "min" || f == "max") {
        Inferred common = args[0];
        // Folds from the left, so min(1, ch1, 2) goes from bare to volts and stays in volts.
        for (std::size_t i = 1; i < args.size(); ++i)
            common = Common(common, args[i]);
        return common;
    }
    if (f == "sqrt")
        return {args[0].unit.SquareRoot(), args[0].bare};
    // exp, log, log10, sin, cos: only of a plain number.
    if (args[0].bare || args[0].unit == MathUnit::None())
        return {MathUnit::None(), args[0].bare};
    // The exponential or sine of a quantity with a unit has no meaningful unit, so it is marked
    // Unknown.
    return {MathUnit::Unknown(), false};
}

Inferred InferBinary(const SyntaxNode& node, const std::array<MathUnit, kMathTraces>& mathUnits) {
    const Inferred a = Infer(node.children[0], mathUnits);
    const std::string& op = node.text;
    if (op == "^") {
        int exponent = 0;
        if (a.bare)
            return {MathUnit::None(), true};
        // The unit of a power can only be worked out when the exponent is written as a literal:
        // ch1^2 is volts squared.
        if (WholeNumber(node.children[1], &exponent))
            return {a.unit.Power(exponent), false};
        // With any other exponent only a unitless base has a known result, since the exponent
        // could change from sample to sample.
        return {a.unit == MathUnit::None() ? a.unit : MathUnit::Unknown(), false};
    }
    const Inferred b = Infer(node.children[1], mathUnits);
    if (op == "+" || op == "-")
        return Common(a, b);
    if (op == "*") {
        // A bare factor only scales, so 2 * ch1 is in volts, while 2 * 3 is still bare.
        if (a.bare || b.bare)
            return {a.bare ? b.unit : a.unit, a.bare && b.bare};
        return {a.unit * b.unit, false};
    }
    if (op == "/") {
        if (b.bare)
            return a;
        // Division by a bare number was handled above, so here the divisor has a unit of its own:
        // 1 / t gives 1/s.
        return {(a.bare ? MathUnit::None() : a.unit) / b.unit, false};
    }
    // A comparison or a logical operator: 0 or 1.
    return {MathUnit::None(), false};
}

Inferred Infer(const SyntaxNode& node, const std::array<MathUnit, kMathTraces>& mathUnits) {
    switch (node.kind) {
        case SyntaxNode::Kind::Number:
            return {MathUnit::None(), true};
        case SyntaxNode::Kind::Name:
            for (int k = 0; k < kMathInputs; ++k)
                if (node.text == InputName(k))
                    return {MathUnit::Volt(), false};
            for (int k = 0; k < kMathTraces; ++k)
                if (node.text == MathName(k))
                    return {mathUnits[k], false};
            // Reached only after the channel and math names failed to match. Whatever is left is a
            // constant, because Compile has already refused unknown names.
            if (node.text == "t")
                return {MathUnit::Second(), false};
            return {MathUnit::None(), true};  // _pi, _e
        case SyntaxNode::Kind::Call:
            return InferCall(node, mathUnits);
        case SyntaxNode::Kind::Unary:
            return Infer(node.children[0], mathUnits);
        case SyntaxNode::Kind::Binary:
            return InferBinary(node, mathUnits);
        case SyntaxNode::Kind::Conditional:
            // The condition, child 0, only picks a branch and adds nothing to the unit.
            return Common(Infer(node.children[1], mathUnits), Infer(node.children[2], mathUnits));
        case SyntaxNode::Kind::Postfix: {
            const Inferred operand = Infer(node.children[0], mathUnits);
            if (node.text != "ohm")
                return operand;
            // The result is not bare even for a plain number, so 50ohm keeps its unit when it
            // meets others and ch1 / 50ohm comes out as volts per ohm. The k and M postfixes only
            // scale and leave through the return above.
            return {(operand.bare ? MathUnit::None() : operand.unit) * MathUnit::Ohm(), false};
        }
    }
    return {MathUnit::Unknown(), false};
}

/// Every variable `node` names, in the order they stand, with where.
void CollectNames(const SyntaxNode& node, std::vector<const SyntaxNode*>* names) {
    if (node.kind == SyntaxNode::Kind::Name)
        names->push_back(&node);
    for (const SyntaxNode& child : node.children)
        CollectNames(child, names);
}

/// The outermost whole-sweep operator calls in `node`, in the order they stand.
void CollectOperators(const SyntaxNode& node, std::vector<const SyntaxNode*>* calls) {
    if (node.kind == SyntaxNode::Kind::Call && FindOperator(node.text) != nullptr) {
        calls->push_back(&node);
        // Stops here so that an operator nested in the argument is left to the part built from
        // that argument. In diff(lowpass(ch1, 1k)) only diff is collected.
        return;
    }
    for (const SyntaxNode& child : node.children)
        CollectOperators(child, calls);
}

}  // namespace

std::string ExpressionError::Message() const {
    return "column " + std::to_string(column) + ": " + why;
}

/// One per-sample expression and the whole-sweep operators it reads.
struct MathExpression::Part {
    // One operator call. The operation at index k feeds slot kFirstOperatorSlot + k, so the order
    // of the vector must not change after Build. The sample buffers are members so that they
    // persist between evaluations.
    struct Operation {
        SweepOperator op = SweepOperator::Derivative;
        double parameter = 0.0;
        std::unique_ptr<Part> argument;
        std::vector<double> argumentSamples;
        std::vector<double> result;
    };
    // Links a variable that the expression really uses to its source. Sources that are not bound
    // may be missing without harm.
    struct Binding {
        double* slot;
        int source;  ///< the slot's number: which input, math trace or operation feeds it
    };

    // A copy, because the tree that Compile parses is local to it and Unit walks this one later.
    SyntaxNode tree;
    std::vector<Operation> operations;
    mu::Parser parser;
    // The parser holds raw addresses into this vector, so it must not be resized once the
    // variables are defined. Evaluation writes to it, so one object cannot be evaluated by two
    // threads at once.
    std::vector<double> slots;
    std::vector<Binding> bindings;
    // Covers only this part's own per-sample text; an operator argument that reads t has the flag
    // set in its own part. The two masks below also count names inside operator arguments.
    bool usesTime = false;
    unsigned inputsUsed = 0;
    unsigned mathsUsed = 0;
    // Columns start at 1, so 0 means the trace is not named.
    std::array<std::size_t, kMathTraces> mathColumn{};

    static std::unique_ptr<Part> Build(const std::string& text, const SyntaxNode& node,
                                       ExpressionError* error);
    void Evaluate(const EvaluationSources& sources, std::vector<double>* samples);

private:
    bool TakeParameter(const std::string& text, const SyntaxNode& call, const OperatorForm& form,
                       double* value, ExpressionError* error);
};

bool MathExpression::Part::TakeParameter(const std::string& text, const SyntaxNode& call,
                                         const OperatorForm& form, double* value, ExpressionError* error) {
    // A second argument is sure to exist, since Compile's check has already enforced two arguments
    // for operators with a parameter.
    const SyntaxNode& arg = call.children[1];
    const std::string where = std::string(form.name) + "'s " + form.parameter;
    // No variables and no sweep operators are defined in this parser, so anything that depends on
    // samples throws. Constant arithmetic works: 2k gives 2000.
    mu::Parser constant;
    DefineLanguage(constant);
    try {
        constant.SetExpr(text.substr(arg.begin, arg.end - arg.begin));
        *value = constant.Eval();
    } catch (const mu::ParserError&) {
        *error = {ColumnAt(arg.begin, text), where + " must be a constant number"};
        return false;
    }
    // The finite test comes first because NaN would pass the comparison with 0, and a constant
    // such as 1/0 can give infinity.
    if (!std::isfinite(*value) || *value <= 0) {
        *error = {ColumnAt(arg.begin, text), where + " must be above 0"};
        return false;
    }
    // The upper limit keeps the length exactly representable and fit for the cast to a size in
    // Apply.
    if (form.op == SweepOperator::MovingAverage && (*value != std::floor(*value) || *value > 1e7)) {
        *error = {ColumnAt(arg.begin, text), where + " must be a whole number of samples"};
        return false;
    }
    return true;
}

std::unique_ptr<MathExpression::Part> MathExpression::Part::Build(const std::string& text,
                                                                  const SyntaxNode& node,
                                                                  ExpressionError* error) {
    auto part = std::make_unique<Part>();
    part->tree = node;
    std::vector<const SyntaxNode*> names;
    CollectNames(node, &names);
    // Walks backwards so that the leftmost mention is written last and wins. For "m1 + m1" the
    // column is first 6, then 1.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        for (int k = 0; k < kMathInputs; ++k)
            if ((*it)->text == InputName(k))
                part->inputsUsed |= 1u << k;
        for (int k = 0; k < kMathTraces; ++k)
            if ((*it)->text == MathName(k)) {
                part->mathsUsed |= 1u << k;
                part->mathColumn[k] = ColumnAt((*it)->begin, text);
            }
    }

    // The operators' arguments become parts of their own, and their results
    // variables of this one.
    std::vector<const SyntaxNode*> calls;
    CollectOperators(node, &calls);
    std::string perSample;
    // Offsets count from the start of the full text, not of this node. Nested calls get the same
    // full text, which keeps error columns right at any depth.
    std::size_t copied = node.begin;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const SyntaxNode& call = *calls[k];
        const OperatorForm& form = *FindOperator(call.text);
        Operation operation;
        operation.op = form.op;
        // Recursion handles operators within operators. A failure has already filled in the error,
        // so it is simply passed up.
        operation.argument = Build(text, call.children[0], error);
        if (!operation.argument)
            return nullptr;
        if (form.parameter != nullptr && !part->TakeParameter(text, call, form, &operation.parameter, error))
            return nullptr;
        part->operations.push_back(std::move(operation));
        // Swaps the call for its variable: "2*lowpass(ch1,1k)+ch2" becomes "2* _sweep0 +ch2". The
        // spaces keep the name from running into the text on either side.
        perSample += text.substr(copied, call.begin - copied) + " " + OperatorSlotName(k) + " ";
        copied = call.end;
    }
    perSample += text.substr(copied, node.end - copied);

    // Sized in full before any address is handed to the parser.
    part->slots.assign(kFirstOperatorSlot + calls.size(), 0.0);
    DefineLanguage(part->parser);
    try {
        for (int k = 0; k < kMathInputs; ++k)
            part->parser.DefineVar(InputName(k), &part->slots[k]);
        part->parser.DefineVar("t", &part->slots[kTimeSlot]);
        for (int k = 0; k < kMathTraces; ++k)
            part->parser.DefineVar(MathName(k), &part->slots[kFirstMathSlot + k]);
        for (std::size_t k = 0; k < calls.size(); ++k)
            part->parser.DefineVar(OperatorSlotName(k), &part->slots[kFirstOperatorSlot + k]);
        part->parser.SetExpr(perSample);
        part->parser.Eval();  // parses now, so that evaluation never throws
        // Only variables the rewritten text mentions are listed. A channel read solely inside an
        // operator is therefore bound in the child part and not here.
        for (const auto& [name, slot] : part->parser.GetUsedVar()) {
            // The distance from the start of the array is the slot number, which tells what kind
            // of source it is.
            const int source = static_cast<int>(slot - part->slots.data());
            // Time has no samples to read, as Evaluate computes it, so it gets a flag in place of
            // a binding.
            if (source == kTimeSlot)
                part->usesTime = true;
            else
                part->bindings.push_back({slot, source});
        }
    } catch (const mu::ParserError& e) {
        *error = {ColumnAt(node.begin, text), Reason(e)};
        return nullptr;
    }
    return part;
}

void MathExpression::Part::Evaluate(const EvaluationSources& sources, std::vector<double>* samples) {
    const std::size_t n = sources.length;
    // Filled before anything is read, so an early return leaves the full length without values.
    // For the same reason the output must not be one of the vectors the sources point to.
    samples->assign(n, kNoNumber);
    // Must finish before the feeds are gathered, since those point into the result vectors.
    for (Operation& operation : operations) {
        operation.argument->Evaluate(sources, &operation.argumentSamples);
        operation.result =
            Apply(operation.op, operation.parameter, operation.argumentSamples, sources.intervalS);
    }
    // Where each bound variable reads its samples; nothing read past its end.
    std::vector<std::pair<double*, const double*>> feeds;
    for (const Binding& b : bindings) {
        const std::vector<double>* source = nullptr;
        if (b.source < kMathInputs)
            source = sources.inputs[b.source];
        else if (b.source < kFirstOperatorSlot)
            source = sources.maths[b.source - kFirstMathSlot];
        else
            source = &operations[b.source - kFirstOperatorSlot].result;
        // A missing or short source voids the whole sweep rather than its tail; a longer one is
        // read only up to n.
        if (source == nullptr || source->size() < n)
            return;
        feeds.emplace_back(b.slot, source->data());
    }
    double* time = &slots[kTimeSlot];
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [slot, source] : feeds)
            *slot = source[i];
        // The first sample is at zero, so with an interval of 0.001 s sample 5 is at 0.005 s.
        if (usesTime)
            *time = static_cast<double>(i) * sources.intervalS;
        // Reads the slots just written. Division by zero or the root of a negative number affects
        // only that one sample.
        const double value = parser.Eval();
        (*samples)[i] = std::isfinite(value) ? value : kNoNumber;
    }
}

MathExpression::MathExpression(std::unique_ptr<Part> whole) : whole_(std::move(whole)) {}
// Defined here, where Part is a complete type, as the unique_ptr needs to delete it.
MathExpression::~MathExpression() = default;

// Returns null with the error filled in when any stage refuses the text. On success the error is
// left as it was.
std::unique_ptr<MathExpression> MathExpression::Compile(const std::string& text, ExpressionError* error) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = {1, "the expression is empty"};
        return nullptr;
    }
    // muparser checks the whole text first, the operators standing in as
    // functions, so that its faults are found where the user typed them.
    mu::Parser check;
    DefineLanguage(check);
    // All variables share it, because this pass looks for faults and throws the value away.
    double dummy = 0.0;
    try {
        for (int k = 0; k < kMathInputs; ++k)
            check.DefineVar(InputName(k), &dummy);
        check.DefineVar("t", &dummy);
        for (int k = 0; k < kMathTraces; ++k)
            check.DefineVar(MathName(k), &dummy);
        // Gives each operator its proper argument count, on which Build and TakeParameter rely
        // when they index the call's children.
        for (const OperatorForm& form : kOperators) {
            if (form.parameter != nullptr)
                check.DefineFun(form.name, FirstOfTwo);
            else
                check.DefineFun(form.name, Same);
        }
        check.SetExpr(text);
        check.Eval();
    } catch (const mu::ParserError& e) {
        *error = {ColumnAt(static_cast<std::size_t>(std::max(0, e.GetPos())), text), Reason(e)};
        return nullptr;
    }
    SyntaxNode tree;
    SyntaxError syntaxError;
    // Runs second, so most faults are reported in muparser's words; this catches what muparser
    // accepts but the tree parser does not.
    if (!ParseSyntax(text, &tree, &syntaxError)) {
        *error = {ColumnAt(syntaxError.offset, text), syntaxError.why};
        return nullptr;
    }
    std::unique_ptr<Part> whole = Part::Build(text, tree, error);
    if (!whole)
        return nullptr;
    return std::unique_ptr<MathExpression>(new MathExpression(std::move(whole)));
}

// The index counts from 0 and must be below kMathInputs. Inputs read only inside operator
// arguments count as used.
bool MathExpression::UsesInput(int input) const {
    return (whole_->inputsUsed >> input) & 1u;
}
bool MathExpression::UsesMath(int trace) const {
    return (whole_->mathsUsed >> trace) & 1u;
}
// Gives the column of the first mention, or 0 if the trace does not appear, so ask UsesMath first.
std::size_t MathExpression::ColumnOfMath(int trace) const {
    return whole_->mathColumn[trace];
}

// The caller supplies the units of the math traces, so those that this formula reads must be
// settled beforehand.
MathUnit MathExpression::Unit(const std::array<MathUnit, kMathTraces>& mathUnits) const {
    const Inferred inferred = Infer(whole_->tree, mathUnits);
    // A trace of bare numbers is a level, read in volts like the inputs.
    return inferred.bare ? MathUnit::Volt() : inferred.unit;
}

// Not const, since it overwrites the slots and the operator buffers. The output is resized to the
// length given in the sources.
void MathExpression::Evaluate(const EvaluationSources& sources, std::vector<double>* samples) {
    whole_->Evaluate(sources, samples);
}
