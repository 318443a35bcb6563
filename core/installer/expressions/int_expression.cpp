#include "core/installer/expressions/int_expression.h"

#include <cctype>
#include <limits>

namespace pellam::installer {

namespace {

// The casts in these helpers matter: the <cctype> functions are undefined for negative values,
// which a plain char above 0x7F may have.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsNameStart(char c) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNamePart(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool IsBinary(ExpressionToken code) { return BinaryPrecedence(code) != 0; }

// Arithmetic on 32 bits with wrap-around, done unsigned to stay defined.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

// Each call consumes one token; at the end of the text it returns End, however often it is called.
// A Name token is a view into the text, so it is valid only as long as that text.
ExpressionTokenValue ExpressionLexer::next() {
    while (position_ < text_.size() && IsSpace(text_[position_])) {
        ++position_;
    }
    ExpressionTokenValue token;
    if (position_ >= text_.size()) {
        token.code = ExpressionToken::End;
        return token;
    }
    const char c = text_[position_];
    // NUL stands in for the character after the last one, so the two-character operators can be
    // tested without reading past the view.
    const char following = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
    auto take = [&](ExpressionToken code, std::size_t length) {
        position_ += length;
        token.code = code;
        return token;
    };
    if (IsDigit(c)) {
        // Unsigned accumulation wraps modulo 2^32 instead of overflowing: 4294967295 becomes -1
        // and 4294967297 becomes 1. Digits end at the first other character, so "12ab" gives the
        // number 12 and then the name "ab", which parse() rejects.
        std::uint32_t value = 0;
        while (position_ < text_.size() && IsDigit(text_[position_])) {
            value = value * 10u + static_cast<std::uint32_t>(text_[position_] - '0');
            ++position_;
        }
        token.code = ExpressionToken::Number;
        token.number = Wrap(value);
        return token;
    }
    if (IsNameStart(c)) {
        const std::size_t start = position_;
        while (position_ < text_.size() && IsNamePart(text_[position_])) {
            ++position_;
        }
        token.name = text_.substr(start, position_ - start);
        // A name of 39 characters passes, one of 40 is Bad. It is consumed whole either way.
        token.code = token.name.size() > kExpressionNameMaxLength ? ExpressionToken::Bad
                                                                  : ExpressionToken::Name;
        return token;
    }
    switch (c) {
    case '(': return take(ExpressionToken::LeftParen, 1);
    case ')': return take(ExpressionToken::RightParen, 1);
    case '*': return take(ExpressionToken::Multiply, 1);
    case '/': return take(ExpressionToken::Divide, 1);
    case '+': return take(ExpressionToken::Plus, 1);
    case '-': return take(ExpressionToken::Minus, 1);
    case '<':
        return following == '=' ? take(ExpressionToken::LessEqual, 2) : take(ExpressionToken::Less, 1);
    case '>':
        return following == '=' ? take(ExpressionToken::GreaterEqual, 2)
                                : take(ExpressionToken::Greater, 1);
    case '=':
        // There is no assignment, so a single "=" is a bad token and "a = 1" fails to parse.
        return following == '=' ? take(ExpressionToken::Equal, 2) : take(ExpressionToken::Bad, 1);
    case '!':
        return following == '=' ? take(ExpressionToken::NotEqual, 2) : take(ExpressionToken::Not, 1);
    case '&':
        return following == '&' ? take(ExpressionToken::LogicalAnd, 2) : take(ExpressionToken::BitAnd, 1);
    case '|':
        return following == '|' ? take(ExpressionToken::LogicalOr, 2) : take(ExpressionToken::BitOr, 1);
    case '^': return take(ExpressionToken::BitXor, 1);
    default: return take(ExpressionToken::Bad, 1);
    }
}

// "(" and "!" yield 0 here, which parse() relies on: an open parenthesis is never looser-or-equal
// to an incoming operator, while "!" needs a test of its own.
int BinaryPrecedence(ExpressionToken code) {
    switch (code) {
    case ExpressionToken::Multiply:
    case ExpressionToken::Divide: return 9;
    case ExpressionToken::Plus:
    case ExpressionToken::Minus: return 8;
    case ExpressionToken::Less:
    case ExpressionToken::LessEqual:
    case ExpressionToken::Greater:
    case ExpressionToken::GreaterEqual: return 7;
    case ExpressionToken::Equal:
    case ExpressionToken::NotEqual: return 6;
    case ExpressionToken::BitAnd: return 5;
    case ExpressionToken::BitXor: return 4;
    case ExpressionToken::BitOr: return 3;
    case ExpressionToken::LogicalAnd: return 2;
    case ExpressionToken::LogicalOr: return 1;
    default: return 0;
    }
}

// Operator precedence parsing with explicit stacks: operands wait on one,
// "(", "!" and binary operators on the other; an operator is applied once a
// looser (or equally tight: left associativity) one or the end arrives.
bool IntExpression::parse(std::string_view text) {
    nodes_.clear();
    root_ = -1;
    std::vector<int> operands;
    std::vector<ExpressionToken> operators;

    // Pops one operator, takes its operands and pushes the index of the new node. The right
    // operand comes off first because it was pushed last. Nodes refer to each other by index,
    // since pointers would dangle when the array grows. Callers stop at "(", so it never arrives
    // here.
    auto reduce = [&]() -> bool {
        const ExpressionToken op = operators.back();
        operators.pop_back();
        Node node;
        node.code = op;
        if (op == ExpressionToken::Not) {
            if (operands.empty()) {
                return false;
            }
            node.left = operands.back();
            operands.pop_back();
        } else {
            if (operands.size() < 2) {
                return false;
            }
            node.right = operands.back();
            operands.pop_back();
            node.left = operands.back();
            operands.pop_back();
        }
        nodes_.push_back(std::move(node));
        operands.push_back(static_cast<int>(nodes_.size() - 1));
        return true;
    };
    auto fail = [&]() {
        nodes_.clear();
        root_ = -1;
        return false;
    };

    ExpressionLexer lexer(text);
    // True where a number, name, "(" or "!" must come, false after a complete operand. This is
    // what tells a prefix position from a binary one.
    bool expectOperand = true;
    for (;;) {
        const ExpressionTokenValue token = lexer.next();
        if (expectOperand) {
            switch (token.code) {
            case ExpressionToken::Number:
            case ExpressionToken::Name: {
                Node node;
                node.code = token.code;
                node.number = token.number;
                // Copied, so that the tree doesn't depend on the caller's text once parsing is
                // done.
                node.name = std::string(token.name);
                nodes_.push_back(std::move(node));
                operands.push_back(static_cast<int>(nodes_.size() - 1));
                expectOperand = false;
                break;
            }
            case ExpressionToken::LeftParen:
            case ExpressionToken::Not:
                operators.push_back(token.code);
                break;
            // "-" is binary only, so "-5" ends here as a syntax error, while "0-5" gives -5.
            default:
                return fail();  // a missing operand, or a token that is none
            }
            continue;
        }
        if (IsBinary(token.code)) {
            const int precedence = BinaryPrecedence(token.code);
            // Applies everything on the stack that binds at least as tightly as the new operator.
            // In "8-3-2" the second "-" (8 against 8) first reduces 8-3, giving 3 in the end; in
            // "2+3*4" the "*" (9) leaves the "+" (8) waiting, giving 14. "!" binds tighter than
            // any binary operator, so "!a+b" is (!a)+b.
            while (!operators.empty() && (operators.back() == ExpressionToken::Not ||
                                          BinaryPrecedence(operators.back()) >= precedence)) {
                if (!reduce()) {
                    return fail();
                }
            }
            operators.push_back(token.code);
            expectOperand = true;
        } else if (token.code == ExpressionToken::RightParen) {
            while (!operators.empty() && operators.back() != ExpressionToken::LeftParen) {
                if (!reduce()) {
                    return fail();
                }
            }
            if (operators.empty()) {
                return fail();  // ")" without "("
            }
            // The group now counts as one finished operand, so expectOperand stays false and a
            // binary operator, ")" or the end must follow.
            operators.pop_back();
        } else if (token.code == ExpressionToken::End) {
            while (!operators.empty()) {
                if (operators.back() == ExpressionToken::LeftParen || !reduce()) {
                    return fail();  // a missing ")"
                }
            }
            if (operands.size() != 1) {
                return fail();
            }
            // The last node built is the root: "2*(3+4)" stores 2, 3, 4, "+" and "*" at indexes 0
            // to 4, so root_ is 4.
            root_ = operands.back();
            return true;
        } else {
            return fail();  // an operand where an operator belongs, or a bad token
        }
    }
}

// `value` is written only on success. An expression that was never parsed, or failed to parse, has
// no root and yields UnknownVariable.
EvaluationResult IntExpression::evaluate(VariableStore& variables, std::int32_t& value) const {
    if (root_ < 0) {
        return EvaluationResult::UnknownVariable;
    }
    // Each frame is a node waiting for its operands; `stage` counts the
    // operands already evaluated, `left` keeps the first one.
    struct Frame {
        int node;
        int stage;
        std::int32_t left;
    };
    std::vector<Frame> stack;
    stack.push_back({root_, 0, 0});
    std::int32_t result = 0;  // value of the node just finished

    // Hands a node's value to the frame below through `result`. The pop invalidates `frame`, so
    // the loop must go on without touching it again.
    auto finish = [&](std::int32_t v) {
        result = v;
        stack.pop_back();
    };

    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Node& node = nodes_[static_cast<std::size_t>(frame.node)];
        switch (node.code) {
        case ExpressionToken::Number:
            finish(node.number);
            continue;
        case ExpressionToken::Name: {
            const std::int32_t* variable = variables.findIntVariable(node.name.c_str());
            if (variable == nullptr) {
                return EvaluationResult::UnknownVariable;
            }
            finish(*variable);
            continue;
        }
        case ExpressionToken::Not:
            if (frame.stage == 0) {
                // The stage is set before the push, because push_back may move the frames and
                // leave `frame` dangling. The same order holds for the binary operators below.
                frame.stage = 1;
                stack.push_back({node.left, 0, 0});
            } else {
                finish(result == 0 ? 1 : 0);
            }
            continue;
        default:
            break;
        }

        if (frame.stage == 0) {
            frame.stage = 1;
            stack.push_back({node.left, 0, 0});
            continue;
        }
        if (frame.stage == 1) {
            // Saved now, since evaluating the right operand overwrites `result`.
            frame.left = result;
            // The left operand alone decides these; the right one is not evaluated.
            if ((node.code == ExpressionToken::LogicalAnd || node.code == ExpressionToken::Divide) &&
                frame.left == 0) {
                // A skipped operand isn't even looked up: "0 && x" and "0 / x" are 0 although x
                // may be unknown or zero.
                finish(0);
                continue;
            }
            if (node.code == ExpressionToken::LogicalOr && frame.left != 0) {
                finish(1);
                continue;
            }
            frame.stage = 2;
            stack.push_back({node.right, 0, 0});
            continue;
        }

        const std::int32_t a = frame.left;
        const std::int32_t b = result;
        // Sums, differences and products are computed unsigned, where overflow is defined: 65536 *
        // 65536 gives 0, and 2147483647 + 1 gives -2147483648.
        const auto ua = static_cast<std::uint32_t>(a);
        const auto ub = static_cast<std::uint32_t>(b);
        std::int32_t v = 0;
        switch (node.code) {
        case ExpressionToken::Multiply: v = Wrap(ua * ub); break;
        case ExpressionToken::Divide:
            // Reached only with a nonzero dividend, as a zero one has already finished with 0.
            // Quotients truncate toward zero: -7 / 2 is -3.
            if (b == 0) {
                return EvaluationResult::DivisionByZero;
            }
            // The one quotient that does not fit wraps like the rest.
            v = (a == std::numeric_limits<std::int32_t>::min() && b == -1) ? a : a / b;
            break;
        case ExpressionToken::Plus: v = Wrap(ua + ub); break;
        case ExpressionToken::Minus: v = Wrap(ua - ub); break;
        case ExpressionToken::Less: v = a < b; break;
        case ExpressionToken::LessEqual: v = a <= b; break;
        case ExpressionToken::Greater: v = a > b; break;
        case ExpressionToken::GreaterEqual: v = a >= b; break;
        case ExpressionToken::Equal: v = a == b; break;
        case ExpressionToken::NotEqual: v = a != b; break;
        case ExpressionToken::BitAnd: v = Wrap(ua & ub); break;
        case ExpressionToken::BitXor: v = Wrap(ua ^ ub); break;
        case ExpressionToken::BitOr: v = Wrap(ua | ub); break;
        // The left operand didn't decide, so the right one alone does, reduced to 0 or 1.
        case ExpressionToken::LogicalAnd: v = b != 0; break;
        case ExpressionToken::LogicalOr: v = b != 0; break;
        default: return EvaluationResult::UnknownVariable;
        }
        finish(v);
    }
    value = result;
    return EvaluationResult::Ok;
}

}  // namespace pellam::installer
