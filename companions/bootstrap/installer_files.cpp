/*
 * Copies the installer's files from one directory to another, pattern by pattern, and stops at the
 * first file that cannot be copied.
 */
#include "companions/bootstrap/installer_files.h"

#include <windows.h>

#include "platform/win32/owned_handle.h"
#include "platform/win32/system_error.h"

namespace pellam::bootstrap {

namespace {

const char* const kInstallerFilePatterns[] = {"cvmain.exe", "cvmain.ico", "cvmove.exe", "cv*.dll",
                                              "cv*.hlp",    "install.inf", "setup.inf"};

}  // namespace

// Files copied before a failure stay in `to`, so clearing them away is left to the caller.
bool CopyInstallerFiles(const std::string& from, const std::string& to, std::string& problem) {
    for (const char* pattern : kInstallerFilePatterns) {
        WIN32_FIND_DATAA found;
        win32::OwnedFind find(FindFirstFileA((from + "\\" + pattern).c_str(), &found));
        // A pattern without a match is no error, so even a missing cvmain.exe goes unreported
        // here; the caller checks for that one beforehand.
        if (!find) continue;
        do {
            // In a do-while loop, continue still evaluates the condition, so the search moves on
            // to the next entry.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            const std::string source = from + "\\" + found.cFileName;
            const std::string target = to + "\\" + found.cFileName;
            // FALSE lets the copy replace a file of the same name.
            if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
                const DWORD code = GetLastError();
                problem = source + " cannot be copied to " + to + ": error " + std::to_string(code) + ", " +
                          win32::SystemErrorTextTrimmed(code);
                return false;
            }
            // A file from a CD-ROM arrives read-only; the directory must go
            // afterwards. Should this fail, the removal clears it again and
            // reports the file that stays.
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        } while (FindNextFileA(find.get(), &found));
    }
    return true;
}

}  // namespace pellam::bootstrap
