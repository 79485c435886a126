/*
 * Turns the text of a math expression into a tree of SyntaxNode, or into one error with an offset
 * and a reason. ParseSyntax has Tokenize cut the text into tokens, and a Parser then walks them
 * once from left to right, looking one token ahead. Each precedence function calls the next
 * tighter one for its operands and joins them into a node, so the shape of the tree carries the
 * precedence. Both stages give up by throwing a Refusal, which ParseSyntax catches and turns into
 * its false result.
 */
#include "mathSyntax.h"

#include <cctype>
#include <stdexcept>

namespace {

struct Token {
    enum class Kind { Number, Name, Operator, End };
    Kind kind;
    std::string text;
    // Byte offsets into the source text, the end being one past the last: in "a + 10" the number
    // has begin 4 and end 6.
    std::size_t begin;
    std::size_t end;
};

bool IsNameStart(char c) {
    // The cast matters: the ctype functions are undefined for negative values other than EOF, and
    // a plain char may be negative for bytes above 127.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

struct Refusal {
    std::size_t offset;
    std::string why;
};

std::size_t ScanNumber(const std::string& text, std::size_t i) {
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.'))
        ++i;
    // An exponent counts only if a digit follows it. "2e-3" is one number, while "2e" gives the
    // number "2" and leaves "e" to become a name.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

std::vector<Token> Tokenize(const std::string& text) {
    // The first match wins, so the two-character operators must come before their one-character
    // beginnings, or "<=" would be read as "<" and "=". The single "=" is here only so that the
    // parser can refuse it with a message of its own.
    static const char* const kOperators[] = {"==", "!=", "<=", ">=", "&&", "||", "+", "-", "*", "/",
                                             "^",  "(",  ")",  ",",  "?",  ":",  "<", ">", "="};
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
            const std::size_t end = ScanNumber(text, i);
            tokens.push_back({Token::Kind::Number, text.substr(i, end - i), i, end});
            i = end;
            continue;
        }
        if (IsNameStart(c)) {
            std::size_t end = i;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            tokens.push_back({Token::Kind::Name, text.substr(i, end - i), i, end});
            i = end;
            continue;
        }
        bool matched = false;
        for (const char* op : kOperators) {
            const std::string s = op;
            if (text.compare(i, s.size(), s) == 0) {
                tokens.push_back({Token::Kind::Operator, s, i, i + s.size()});
                i += s.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            throw Refusal{i, std::string("\"") + c + "\" is no part of an expression"};
    }
    // The end marker sits just past the text, so an error there points behind the last character.
    // It also guarantees the parser at least one token, even for empty text.
    tokens.push_back({Token::Kind::End, "", text.size(), text.size()});
    return tokens;
}

/// Brackets and signs deeper than this are refused: the parser and everything
/// that walks its tree recurse once a level, and a setup file comes from outside.
constexpr int kMaxDepth = 100;

/// Recursive descent, one function per precedence level.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    SyntaxNode Whole() {
        SyntaxNode node = Conditional();
        const Token& rest = Peek();
        if (rest.kind != Token::Kind::End) {
            if (rest.text == "=")
                throw Refusal{rest.begin, "an assignment is not allowed"};
            if (rest.text == ",")
                throw Refusal{rest.begin, "a math trace has one result: no commas outside a call"};
            throw Refusal{rest.begin, "unexpected \"" + rest.text + "\""};
        }
        return node;
    }

private:
    const Token& Peek() const { return tokens_[next_]; }
    bool IsOperator(const char* op) const {
        return Peek().kind == Token::Kind::Operator && Peek().text == op;
    }
    // Never moves past the End token, however often it is called, which keeps the index in Peek
    // valid.
    Token Take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }
    void Expect(const char* op) {
        if (!IsOperator(op))
            throw Refusal{Peek().begin, std::string("\"") + op + "\" expected"};
        Take();
    }

    static SyntaxNode Join(SyntaxNode::Kind kind, std::string text, std::vector<SyntaxNode> children) {
        SyntaxNode node;
        node.kind = kind;
        node.text = std::move(text);
        // The offsets are read before the children are moved away. There must be at least one
        // child.
        node.begin = children.front().begin;
        node.end = children.back().end;
        node.children = std::move(children);
        return node;
    }

    /// One level deeper for as long as it lives.
    class Deeper {
    public:
        Deeper(int* depth, std::size_t offset) : depth_(depth) {
            if (++*depth_ > kMaxDepth) {
                // A constructor that throws gets no destructor call, so the count has to be taken
                // back here.
                --*depth_;
                throw Refusal{offset, "nested too deeply"};
            }
        }
        ~Deeper() { --*depth_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

    private:
        int* depth_;
    };

    SyntaxNode Conditional() {
        // Parentheses, call arguments and both branches of a conditional come through here, so
        // each costs a level. The outermost expression takes the first, so 99 nested parentheses
        // pass and the 100th is refused.
        Deeper deeper(&depth_, Peek().begin);
        SyntaxNode condition = Binary(0);
        if (!IsOperator("?"))
            return condition;
        Take();
        SyntaxNode then = Conditional();
        Expect(":");
        // Recursing here makes it right-associative: "a ? b : c ? d : e" is a ? b : (c ? d : e).
        SyntaxNode otherwise = Conditional();
        return Join(SyntaxNode::Kind::Conditional, "?:", {condition, then, otherwise});
    }

    /// The left-associative binary levels, lowest first.
    SyntaxNode Binary(int level) {
        static const std::vector<std::vector<std::string>> kLevels = {
            {"||"}, {"&&"}, {"==", "!=", "<", ">", "<=", ">="}, {"+", "-"}, {"*", "/"}};
        if (level == static_cast<int>(kLevels.size()))
            return Unary();
        // Operands come from the next tighter level and the loop folds them to the left: "8-3-2"
        // becomes (8-3)-2, and in "1+2*3" the right operand of "+" is already the whole product.
        SyntaxNode left = Binary(level + 1);
        for (;;) {
            const Token& t = Peek();
            bool found = false;
            if (t.kind == Token::Kind::Operator)
                for (const std::string& op : kLevels[level])
                    found = found || t.text == op;
            if (!found)
                return left;
            const std::string op = Take().text;
            SyntaxNode right = Binary(level + 1);
            left = Join(SyntaxNode::Kind::Binary, op, {left, right});
        }
    }

    SyntaxNode Unary() {
        if (IsOperator("-") || IsOperator("+")) {
            Deeper deeper(&depth_, Peek().begin);
            const Token sign = Take();
            // The operand includes any power, so "-2^2" is -(2^2).
            SyntaxNode operand = Unary();
            SyntaxNode node = Join(SyntaxNode::Kind::Unary, sign.text, {operand});
            // Join took the start from the operand; the node has to cover its sign too.
            node.begin = sign.begin;
            return node;
        }
        return Power();
    }

    SyntaxNode Power() {
        SyntaxNode base = Postfix();
        if (!IsOperator("^"))
            return base;
        Take();
        // Going back to Unary allows a signed exponent, as in "2^-3", and groups to the right:
        // "2^3^2" is 2^(3^2).
        SyntaxNode exponent = Unary();
        return Join(SyntaxNode::Kind::Binary, "^", {base, exponent});
    }

    SyntaxNode Postfix() {
        SyntaxNode node = Primary();
        // Suffixes bind tighter than "^" and can follow one another: "10k ohm" is ohm applied to k
        // applied to 10. A name that is no suffix, such as the "k7" in "4k7", stays unread and is
        // refused as unexpected.
        while (Peek().kind == Token::Kind::Name && IsPostfixOperator(Peek().text)) {
            const Token op = Take();
            node = Join(SyntaxNode::Kind::Postfix, op.text, {node});
            node.end = op.end;
        }
        return node;
    }

    SyntaxNode Primary() {
        const Token t = Take();
        SyntaxNode node;
        node.begin = t.begin;
        node.end = t.end;
        node.text = t.text;
        if (t.kind == Token::Kind::Number) {
            node.kind = SyntaxNode::Kind::Number;
            return node;
        }
        if (t.kind == Token::Kind::Name) {
            if (!IsOperator("(")) {
                node.kind = SyntaxNode::Kind::Name;
                return node;
            }
            Take();
            node.kind = SyntaxNode::Kind::Call;
            if (!IsOperator(")")) {
                node.children.push_back(Conditional());
                while (IsOperator(",")) {
                    Take();
                    node.children.push_back(Conditional());
                }
            }
            // Read before Expect consumes the bracket. If the token is something else, Expect
            // throws and this value is dropped.
            node.end = Peek().end;
            Expect(")");
            return node;
        }
        if (t.kind == Token::Kind::Operator && t.text == "(") {
            SyntaxNode inner = Conditional();
            // Parentheses leave no node of their own; the inner node is widened to cover them, so
            // an enclosing node's range starts and ends at the brackets.
            inner.begin = t.begin;
            inner.end = Peek().end;
            Expect(")");
            return inner;
        }
        throw Refusal{t.begin, t.kind == Token::Kind::End ? "the expression ends too soon"
                                                          : "unexpected \"" + t.text + "\""};
    }

    std::vector<Token> tokens_;
    std::size_t next_ = 0;
    int depth_ = 0;
};

}  // namespace

// The match is exact and case-sensitive: "K" or "m" is an ordinary name.
bool IsPostfixOperator(const std::string& name) {
    return name == "k" || name == "M" || name == "ohm";
}

bool ParseSyntax(const std::string& text, SyntaxNode* tree, SyntaxError* error) {
    try {
        // On a refusal the throw comes before the assignment to the tree, so the caller's tree
        // stays as it was; on success the error is left untouched.
        Parser parser(Tokenize(text));
        *tree = parser.Whole();
        return true;
    } catch (const Refusal& refusal) {
        *error = {refusal.offset, refusal.why};
        return false;
    }
}
