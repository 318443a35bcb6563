#pragma once
// Dollar-sign references in script texts: "$$" is a dollar sign, "${name}"
// and "$name" the value of a variable; any other "$x" stays as it is.

#include <cstddef>
#include <functional>

namespace pellam::installer {

enum class ExpansionResult {
    Ok,
    BadName,      // "${" with a character other than a letter, digit or "_" before "}"
    UnknownName,  // the resolver knows no such name
    TooLong,      // the result does not fit the output buffer
};

// Answers the value of a name, or nullptr for an unknown one.
using NameResolver = std::function<const char*(const char* name)>;

// Expands `text` into `out` (size bytes with the NUL). Nothing is written
// past out[size - 1]; on any failure `out` holds the empty string. A size of
// 0 fails with TooLong without writing.
ExpansionResult ExpandText(const char* text, const NameResolver& resolve, char* out, std::size_t size);

}  // namespace pellam::installer
