#include "installer/groups/short_path.h"

#include <windows.h>

#include "platform/win32/owned_handle.h"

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

// From the root down, every existing component is replaced by the name the
// file system gives it: its short alternative or its own (long) name.
std::string FormOfPath(const std::string& path, bool shortForm) {
    std::size_t position = RootLength(path);
    std::string formed = path.substr(0, position);
    std::string searched = formed;  // the path as given, down to here
    while (position < path.size()) {
        std::size_t end = path.find('\\', position);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(position, end - position);
        std::string replacement = component;
        if (!component.empty() && component != "." && component != ".." &&
            component.find_first_of("*?") == std::string::npos) {
            WIN32_FIND_DATAA found;
            win32::OwnedFind search(FindFirstFileA((searched + component).c_str(), &found));
            if (search && shortForm && found.cAlternateFileName[0] != '\0') replacement = found.cAlternateFileName;
            if (search && !shortForm) replacement = found.cFileName;
        }
        searched += component;
        formed += replacement;
        if (end < path.size()) {
            searched += '\\';
            formed += '\\';
        }
        position = end + 1;
    }
    return formed;
}

}  // namespace

std::string ShortFormOfPath(const std::string& path) { return FormOfPath(path, true); }

std::string LongFormOfPath(const std::string& path) { return FormOfPath(path, false); }

}  // namespace pellam::installer
