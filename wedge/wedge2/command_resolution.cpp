#include "wedge/wedge2/command_resolution.h"

#include "platform/win32/environment.h"
#include "wedge/common/command_text.h"
#include "wedge/common/error_stream.h"
#include "wedge/wedge2/late_calls.h"


#include <optional>

namespace pellam::wedge2 {

namespace {

// SearchPath into `found`; a failure other than not-found is reported.
bool SearchFor(const char* path, const std::string& name, std::string& found, const char* warning) {
    char buffer[MAX_PATH + 1];
    char* filePart = nullptr;
    DWORD length = SearchPathA(path, name.c_str(), nullptr, MAX_PATH, buffer, &filePart);
    // A value of MAX_PATH or more is the size the call wanted, with no usable path in the buffer;
    // it counts as not found, unreported.
    if (length > 0 && length < MAX_PATH) {
        found.assign(buffer, length);
        return true;
    }
    if (length == 0) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) wedge::Report(warning, error);
    }
    return false;
}

}  // namespace

bool ResolveCommand(const std::string& fileName, const std::string& currentDirectory, std::string& path) {
    if (wedge::IsDriveAbsolute(fileName)) {
        path = fileName;
        return true;
    }
    if (SearchFor(currentDirectory.c_str(), fileName, path, " warning: could not search working directory."))
        return true;
    std::optional<std::string> searchPath = win32::GetEnvironmentValue("PATH");
    // Without a PATH value a null path is passed, which makes SearchPath use the system's own
    // search order.
    return SearchFor(searchPath ? searchPath->c_str() : nullptr, fileName, path,
                     " warning: could not search system path.");
}

bool ShortPathForOldPrograms(std::string& path) {
    DWORD_PTR type = late::FileExeType(path.c_str());
    WORD magic = LOWORD(type);
    if (type == 0 || (magic != 0x454E && magic != 0x5A4D)) return true;
    char shortPath[MAX_PATH + 1];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        wedge::Report(" error: could not get short path name.", GetLastError());
        return false;
    }
    path.assign(shortPath, length);
    return true;
}

}  // namespace pellam::wedge2
