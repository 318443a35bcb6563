/*
 * Supplies the INI engine with a table of open, remove and replace functions, choosing the way to
 * replace by Windows family at each call.
 */
#include "txtfile/ini_file_access_win32.h"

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
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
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
        MoveFileA(aside.c_str(), to);
        return -1;
    }
    DeleteFileA(aside.c_str());
    return 0;
}

}  // namespace pellam::installer
