/*
 * Evaluates integer expressions and expands texts for script events, drawing on the variable store
 * and the host. Each call first clears the error state, then hands the work to the parser or the
 * expander. A failure becomes an error code and one report to the host, so lastError() describes
 * only the latest call.
 */
#include "core/installer/expressions/expression_services.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/installer/expressions/int_expression.h"
#include "core/installer/expressions/text_expansion.h"

namespace pellam::installer {

int ExpressionHost::compareStrings(const char* left, const char* right, bool caseSensitive) {
    for (;; ++left, ++right) {
        // The cast keeps bytes above 127 positive, as tolower requires, and sorts them after
        // ASCII.
        int a = static_cast<unsigned char>(*left);
        int b = static_cast<unsigned char>(*right);
        if (!caseSensitive) {
            a = std::tolower(a);
            b = std::tolower(b);
        }
        if (a != b) {
            return a < b ? -1 : 1;
        }
        // Both strings end here together. Had one ended earlier, its zero byte would have compared
        // as lower.
        if (a == 0) {
            return 0;
        }
    }
}

void ExpressionServices::report(const char* format, ...) {
    char message[kReportMaxLength + 1];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to kReportMaxLength and still terminated.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    host_.reportError(message);
}

bool ExpressionServices::evaluate(const char* expression, std::int32_t& value) {
    lastError_ = kExpressionOk;
    const char* text = expression != nullptr ? expression : "";
    IntExpression parsed;
    if (!parsed.parse(text)) {
        // Set before the report, so a host that asks for the last error while showing it sees this
        // one.
        lastError_ = kExpressionSyntax;
        // The expression goes in as an argument, not as the format, so percent signs in it are
        // harmless to the formatter.
        report("Syntax error in expression %s", text);
        return false;
    }
    std::int32_t result = 0;
    if (parsed.evaluate(variables_, result) != EvaluationResult::Ok) {
        lastError_ = kUnknownVariable;
        report("Unknown variable in expression %s", text);
        return false;
    }
    // Written only on success, which keeps the caller's old value after a failure.
    value = result;
    return true;
}

bool ExpressionServices::expand(const char* text, char* out, std::size_t size) {
    lastError_ = kExpressionOk;
    const char* source = text != nullptr ? text : "";
    const NameResolver resolve = [this](const char* name) -> const char* {
        // Tested before the store, so "s" means the source directory even if a variable has that
        // name.
        if (std::strcmp(name, "s") == 0) {
            const char* directory = host_.sourceDirectory();
            return directory != nullptr ? directory : "";
        }
        return variables_.findStringVariable(name);
    };
    switch (ExpandText(source, resolve, out, size)) {
    case ExpansionResult::Ok:
        return true;
    case ExpansionResult::BadName:
        lastError_ = kBadVariableName;
        report("Bad variable name in expression %s", source);
        return false;
    case ExpansionResult::UnknownName:
        lastError_ = kUnknownVariable;
        report("Unknown variable in expression %s", source);
        return false;
    case ExpansionResult::TooLong:
        lastError_ = kExpansionTooLong;
        report("Expanded text too long in expression %s", source);
        return false;
    }
    // Reached only if the expander returns a value outside the cases above; it fails without a
    // report.
    return false;
}

}  // namespace pellam::installer
