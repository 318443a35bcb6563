/*
 * Rebuilds a path from the root down and swaps each component for its 8.3 name where the file
 * system has one. RootLength finds the part that must not be looked up, and ShortFormOfPath walks
 * the rest.
 */
#include "groups/short_path.h"

#include <windows.h>

#include "win32/owned_handle.h"

namespace pellam::installer {

namespace {

// The length of the root: "C:\", "\\server\share\", "\" or nothing.
std::size_t RootLength(const std::string& path) {
    // "C:\dir" gives 3 and the drive-relative "C:dir" gives 2. For "\\srv\pub\x" the share's
    // closing backslash is at index 9, so 10.
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
    if (path.rfind("\\\\", 0) == 0) {
        std::size_t share = path.find('\\', 2);
        if (share == std::string::npos) return path.size();
        std::size_t end = path.find('\\', share + 1);
        return end == std::string::npos ? path.size() : end + 1;
    }
    return !path.empty() && path[0] == '\\' ? 1 : 0;
}

}  // namespace

std::string ShortFormOfPath(const std::string& path) {
    std::size_t position = RootLength(path);
    std::string shortPath = path.substr(0, position);
    std::string longPath = shortPath;
    while (position < path.size()) {
        std::size_t end = path.find('\\', position);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(position, end - position);
        std::string replacement = component;
        // Wildcards would make the search match some other file, and its short name would then go
        // into the path.
        if (!component.empty() && component.find_first_of("*?") == std::string::npos) {
            WIN32_FIND_DATAA found;
            win32::OwnedFind search(FindFirstFileA((longPath + component).c_str(), &found));
            if (search && found.cAlternateFileName[0] != '\0') replacement = found.cAlternateFileName;
        }
        // Lookups go by the long names, so shortPath never influences what is found.
        longPath += component;
        shortPath += replacement;
        if (end < path.size()) {
            longPath += '\\';
            shortPath += '\\';
        }
        position = end + 1;
    }
    return shortPath;
}

}  // namespace pellam::installer
