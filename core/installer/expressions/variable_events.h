#pragma once
// The script events that only compute variables. Each answers success; it
// fails when a named variable does not exist (silently), or when an
// expansion or evaluation fails (reported by the services). A failed event
// leaves its variables as they were.

#include <cstdint>

#include "core/installer/expressions/expression_services.h"

namespace pellam::installer {

// The string variable receives the expanded text (a result over 255
// characters fails).
bool SetStringEvent(ExpressionServices& services, const char* variable, const char* text);

// The integer variable receives the expression's value.
bool SetIntegerEvent(ExpressionServices& services, const char* variable, const char* expression);

// Expands both texts; the integer variable receives -1, 0 or 1.
bool CompareStringsEvent(ExpressionServices& services, std::int32_t caseSensitive, const char* left,
                         const char* right, const char* variable);

// Evaluates the expression and writes it in decimal into the string variable.
bool IntegerToStringEvent(ExpressionServices& services, const char* variable, const char* expression);

// Expands the text, which must be exactly one decimal integer (blanks around
// it allowed); otherwise reports "Unable to convert %s to integer".
bool StringToIntegerEvent(ExpressionServices& services, const char* variable, const char* text);

// Expands the path; dirVariable (if named) receives drive and directory
// without the trailing backslash, nameVariable (if named) the file name with
// its extension. An empty or null name means "not wanted".
bool SplitPathEvent(ExpressionServices& services, const char* path, const char* dirVariable,
                    const char* nameVariable);

// The integer variable receives the number of blank-separated words of the
// installer's argument text.
bool GetArgumentCountEvent(ExpressionServices& services, const char* argumentText, const char* variable);

// Evaluates n; the string variable receives word n (0-based) of the argument
// text. A missing word reports "No argument at %d" and leaves the variable
// unchanged; the event succeeds all the same. A word over 255 characters is
// reported and fails.
bool GetArgumentEvent(ExpressionServices& services, const char* argumentText, const char* variable,
                      const char* expression);

}  // namespace pellam::installer
