#pragma once
// The variable services every script event reaches: the variables by name,
// integer expressions and text expansion, with the error state of the last
// expansion or evaluation and the reports that go with it.

#include <cstddef>
#include <cstdint>

#include "core/installer/variables/script_variables.h"

namespace pellam::installer {

// Error state of the last expansion or evaluation.
enum ExpressionError : int {
    kExpressionOk = 0,
    kBadVariableName = 1,
    kUnknownVariable = 2,   // also a failed evaluation (division by zero)
    kExpressionSyntax = 3,
    kExpansionTooLong = 4,  // the expanded text does not fit its destination
};

// Longest report, as the installer's error box takes it.
constexpr std::size_t kReportMaxLength = 512;

// What the services need from the installer around them.
class ExpressionHost {
public:
    virtual ~ExpressionHost() = default;
    // The current distribution directory, without a trailing backslash: the
    // value of the name "s" in expansions.
    virtual const char* sourceDirectory() = 0;
    // Shows one formatted report (at most kReportMaxLength characters).
    virtual void reportError(const char* message) = 0;
    // Lexicographic comparison: negative, 0 or positive. The Windows build
    // uses the system's comparison; this one compares bytes, and letters
    // without case when caseSensitive is false.
    virtual int compareStrings(const char* left, const char* right, bool caseSensitive);
};

class ExpressionServices {
public:
    ExpressionServices(VariableStore& variables, ExpressionHost& host)
        : variables_(variables), host_(host) {}

    std::int32_t* intVariable(const char* name) { return variables_.findIntVariable(name); }
    char* stringVariable(const char* name) { return variables_.findStringVariable(name); }

    // Evaluates an integer expression. On failure reports it ("Unknown
    // variable in expression %s" or "Syntax error in expression %s") and
    // leaves `value` unchanged.
    bool evaluate(const char* expression, std::int32_t& value);

    // Expands a text into a buffer of `size` bytes. On failure reports it
    // ("Bad variable name in expression %s", "Unknown variable in expression
    // %s", "Expanded text too long in expression %s") and leaves the buffer
    // empty. Nothing is ever written past the buffer: a result that does not
    // fit fails rather than being cut.
    bool expand(const char* text, char* out, std::size_t size);

    int lastError() const { return lastError_; }

    // Formats a report (printf style, cut to kReportMaxLength) and shows it.
    void report(const char* format, ...);

    ExpressionHost& host() { return host_; }

private:
    VariableStore& variables_;
    ExpressionHost& host_;
    int lastError_ = kExpressionOk;
};

}  // namespace pellam::installer
