#include "core/launch/home_directory.h"

namespace pellam::launch {

bool HomeFromModulePath(const std::string& modulePath, std::string* home) {
    size_t slash = modulePath.rfind('\\');
    if (slash == std::string::npos) return false;
    const std::string directory = modulePath.substr(0, slash);
    slash = directory.rfind('\\');
    // "C:\x.exe" ends here: its directory "C:" has no backslash left, and *home stays unchanged.
    if (slash == std::string::npos) return false;
    *home = directory.substr(0, slash);
    return true;
}

std::string ChangeDirectoryMessage(const std::string& directory) {
    return "Pellam Control Shell: Unable to change working directory to \"" + directory + "\".\n\n";
}

}  // namespace pellam::launch
