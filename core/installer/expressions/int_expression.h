#pragma once
// The install script's integer expressions: decimal numbers, integer
// variables, parentheses, prefix "!" and the binary operators of C from "*"
// to "||" with C's precedence; 32-bit wrap-around arithmetic, "&&", "||"
// and "/" skip their right operand when the left one decides.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/installer/variables/script_variables.h"

namespace pellam::installer {

// Token codes (scripts' authors see them in the authoring tool's messages).
enum class ExpressionToken : int {
    Number = 0,
    Name = 1,
    End = 2,
    LeftParen = 3,
    RightParen = 4,
    Multiply = 5,
    Divide = 6,
    Plus = 7,
    Minus = 8,
    Less = 9,
    LessEqual = 10,
    Greater = 11,
    GreaterEqual = 12,
    Equal = 13,
    NotEqual = 14,
    BitAnd = 15,
    BitXor = 16,
    BitOr = 17,
    LogicalAnd = 18,
    LogicalOr = 19,
    Not = 20,
    Bad = 21,
};

// Longest variable name an expression may use; a longer one is a syntax error.
constexpr std::size_t kExpressionNameMaxLength = 39;

struct ExpressionTokenValue {
    ExpressionToken code = ExpressionToken::End;
    std::int32_t number = 0;   // Number: the value, wrapped to 32 bits
    std::string_view name;     // Name: the name's characters
};

// Splits an expression into tokens; blanks between tokens are skipped.
class ExpressionLexer {
public:
    explicit ExpressionLexer(std::string_view text) : text_(text) {}
    ExpressionTokenValue next();

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Binding strength of a binary operator (9 tightest, 1 loosest), 0 for
// anything that is not one.
int BinaryPrecedence(ExpressionToken code);

enum class EvaluationResult {
    Ok,
    UnknownVariable,  // a name that is no integer variable
    DivisionByZero,
};

// A parsed expression: a tree kept in one array, evaluated without recursion
// so that neither deep nesting nor long operator chains can exhaust the stack.
class IntExpression {
public:
    // Parses the whole text; false (and an empty expression) on a syntax error.
    bool parse(std::string_view text);

    // Evaluates against the integer variables of `variables`.
    EvaluationResult evaluate(VariableStore& variables, std::int32_t& value) const;

private:
    struct Node {
        ExpressionToken code;      // Number, Name, Not or a binary operator
        std::int32_t number = 0;
        std::string name;
        int left = -1;             // operand of Not, left operand of a binary operator
        int right = -1;
    };
    std::vector<Node> nodes_;
    int root_ = -1;
};

}  // namespace pellam::installer
