#pragma once
// The installation directory the launcher works in.

#include <string>

namespace pellam::launch {

inline constexpr const char kModuleNameMessage[] = "Pellam Control Shell: could not get module name.";
inline constexpr const char kNotInBinMessage[] =
    "Pellam Control Shell: it appears this executable is not in the\n"
    " \"bin\" directory of the Pellam distribution as expected.";

// The installation directory from the launcher's own full path: the path cut
// at its last backslash (the executable's name) and then at the new last
// backslash (the directory holding it, whatever its name). False when either
// backslash is missing.
bool HomeFromModulePath(const std::string& modulePath, std::string* home);

// The message shown when the working directory cannot be changed.
std::string ChangeDirectoryMessage(const std::string& directory);

}  // namespace pellam::launch
