#include "installer/txtfile/ini_file_access_win32.h"

#include "platform/win32/move_file_ex.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace pellam::installer {

namespace {

bool IsWindows9x() {
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure's size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::FILE* Open(const char* path, const char* mode) { return std::fopen(path, mode); }

int Remove(const char* path) { return std::remove(path); }

int Replace(const char* from, const char* to) {
    if (IsWindows9x()) return ReplaceFileByRenamingAside(from, to);
    return win32::MoveFileExIfPresent(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

const IniFileAccess kWin32Access = {Open, Remove, Replace};

}  // namespace

const IniFileAccess& Win32IniFileAccess() { return kWin32Access; }

int ReplaceFileByRenamingAside(const char* from, const char* to) {
    // With no target in the way a plain rename is enough.
    if (GetFileAttributesA(to) == INVALID_FILE_ATTRIBUTES) return MoveFileA(from, to) ? 0 : -1;
    std::string aside = NextIniTemporaryName(to);
    // Nothing has been moved yet if this fails, so both files keep their names.
    if (aside.empty() || !MoveFileA(to, aside.c_str())) return -1;
    if (!MoveFileA(from, to)) {
        // Should the old file not take its name back either, it stays whole
        // under the aside name: nothing more can be tried here, and the
        // caller reports the edit as failed.
        MoveFileA(aside.c_str(), to);
        return -1;
    }
    // The new file is in place and the edit is done. An old copy that cannot
    // be deleted (another program holds it) stays beside it under its
    // temporary name; failing now instead would leave a change that no log
    // record knows, which the uninstaller could never take back.
    DeleteFileA(aside.c_str());
    return 0;
}

}  // namespace pellam::installer
