// The structure of a math expression: which operator applies to what, and
// where each part stands in the text. muparser evaluates an expression; this
// tree is what the engine reads to find the whole-sweep operators and to
// derive the unit.
#ifndef VANTOR_MATH_SYNTAX_H
#define VANTOR_MATH_SYNTAX_H

#include <cstddef>
#include <string>
#include <vector>

struct SyntaxNode {
    enum class Kind {
        Number,       ///< text: the literal
        Name,         ///< text: a variable's or a constant's name
        Call,         ///< text: the function's name; children: its arguments
        Unary,        ///< text: "-" or "+"; one child
        Binary,       ///< text: the operator; two children
        Conditional,  ///< children: condition, then, else
        Postfix,      ///< text: the postfix operator ("k", "ohm"); one child
    };
    Kind kind = Kind::Number;
    std::string text;
    std::vector<SyntaxNode> children;
    /// The part of the expression this node covers, as byte offsets [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct SyntaxError {
    std::size_t offset = 0;  ///< byte offset of the fault in the expression
    std::string why;
};

/// The postfix operators an expression may use: "k" (thousand), "M" (million)
/// and "ohm" (a resistance, for a current through a shunt: `ch1 / 10ohm`).
bool IsPostfixOperator(const std::string& name);

/// Parses `text` into `tree` with muparser's precedence (the conditional
/// lowest, then ||, &&, the comparisons, + -, * /, the unary signs, ^ from
/// the right, postfix operators, calls and brackets); false, with `error`
/// set, for what a single math trace may not hold (an assignment, several
/// results) or cannot be parsed.
bool ParseSyntax(const std::string& text, SyntaxNode* tree, SyntaxError* error);

#endif  // VANTOR_MATH_SYNTAX_H
