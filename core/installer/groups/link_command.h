#pragma once
// A shell link holds its program (the target) and the program's arguments
// apart; an item's command line holds both in one text.

#include <functional>
#include <string>
#include <string_view>

namespace pellam::installer {

struct LinkCommand {
    std::string target;
    std::string arguments;  // empty when the command line is only the program
};

// Splits a command line into target and arguments. The target is the first
// white-space-delimited word, the arguments the rest with leading white
// space skipped. Two command lines would lose their program that way, so:
//  - a command line that begins with a double quote has the quoted text as
//    its target ("C:\Program Files\x.exe" -a);
//  - an unquoted program path with blanks (C:\Program Files\x.exe -a) takes
//    the shortest run of words that `isFile` knows as a file, as Windows
//    itself reads such a command line; when none is, the first word.
std::string_view SkipWhiteSpace(std::string_view text);
LinkCommand SplitLinkCommand(std::string_view commandLine,
                             const std::function<bool(const std::string&)>& isFile);

// The command line of a link read back: the target alone, or target, blank
// and arguments.
std::string JoinLinkCommand(std::string_view target, std::string_view arguments);

}  // namespace pellam::installer
