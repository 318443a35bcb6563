#pragma once
// The program's command line as the system passed it: the raw text after the
// program name, and the argument vector split by the standard rules.

#include <string>
#include <vector>

namespace pellam::win32 {

struct CommandLineRecord {
    // What follows the program name (and the blanks after it), exactly as the
    // system passes it; flags included. Empty when nothing follows.
    std::string raw;
    // The arguments as a C runtime splits them; arguments[0] is the program.
    std::vector<std::string> arguments;

    // Splits a full command line (program name first).
    static CommandLineRecord FromCommandLine(const std::string& commandLine);
    // This process's own command line.
    static CommandLineRecord Current();
};

// Receives the arguments 1..n-1 one at a time; an argument that starts with
// "-" or "/" is a flag and arrives without that character. `isLast` is true
// for the final argument only.
class CommandLineParser {
public:
    virtual ~CommandLineParser() = default;
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast) = 0;
};

// Feeds every argument after the program name to the parser.
void ParseCommandLine(const CommandLineRecord& record, CommandLineParser& parser);

}  // namespace pellam::win32
