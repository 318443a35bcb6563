#pragma once
// The target's arguments as wedgec shows them in its messages. Portable.

#include <string>
#include <vector>

namespace pellam::wedgec {

// Optionally "-J-cp \"-J<classpath>\"" first, then every argument in double
// quotes, separated by single blanks.
std::string QuotedArgumentText(const std::vector<std::string>& commandArguments, bool addClassPath,
                               const std::string& classPath);

}  // namespace pellam::wedgec
