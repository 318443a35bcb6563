#pragma once
// Splitting a Windows command line into arguments, by the rules every
// Windows program's C runtime applies to its own command line.

#include <string>
#include <string_view>
#include <vector>

namespace pellam {

// Blanks and tabs separate arguments; double quotes group and are removed;
// a run of backslashes is literal unless a double quote follows it, in which
// case each pair gives one backslash and an odd one left over makes the
// quote literal. The program name, if present, is split like any argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace pellam

namespace pellam {

// One argument as command-line text that splits back into exactly
// `argument`: each double quote escaped, with the backslashes before it
// doubled; with `enclose`, the whole in double quotes, with the backslashes
// before the closing quote doubled. Without `enclose` the argument must not
// hold blanks, tabs or be empty, or it would not come back as one.
std::string EscapeCommandLineArgument(std::string_view argument, bool enclose);

// The inverse of SplitCommandLine for one argument: the text that splits back
// into exactly `argument` (quoted only when it needs to be).
std::string QuoteCommandLineArgument(std::string_view argument);

// Joins arguments into a command line that splits back into them.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace pellam
