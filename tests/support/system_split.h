#pragma once
// The system's own command-line splitting (CommandLineToArgvW), for tables
// that check the texts we compose against what a Windows program receives.
// Windows tree only.

#include <string>
#include <vector>

namespace pellam::test {

// The arguments of `arguments` (a command line without the program name).
std::vector<std::string> SystemSplitCommandLine(const std::string& arguments);

}  // namespace pellam::test
