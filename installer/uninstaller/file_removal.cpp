#include "installer/uninstaller/file_removal.h"

#include <windows.h>

#include <cstdint>

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "installer/fpath/protected_folders_win32.h"
#include "installer/fpath/system_folders.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"
#include "platform/win32/system_error.h"

namespace pellam::installer {

namespace {

constexpr char kSharedDllsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr DWORD kProtectingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A failure to clear them shows as the deletion's failure, which is reported.
void MakeNormal(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtectingAttributes) != 0) {
        SetFileAttributesA(path.c_str(), attributes & ~kProtectingAttributes);
    }
}

bool IsDotEntry(const char* name) { return std::string(name) == "." || std::string(name) == ".."; }

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// "<what> <path>: error 5, Access is denied." from the thread's last error.
bool ReportLastError(const FailureReport& report, const std::string& what, const std::string& path) {
    const DWORD code = GetLastError();
    report(what + " " + path + ": error " + std::to_string(code) + ", " + win32::SystemErrorTextTrimmed(code));
    return false;
}

// A directory link goes as a directory entry: removing it leaves what it
// points at alone.
bool RemoveDirectoryEntry(const std::string& path, const FailureReport& report) {
    MakeNormal(path);
    if (RemoveDirectoryA(path.c_str()) || !win32::PathExists(path)) return true;
    return ReportLastError(report, "Unable to remove directory", path);
}

bool DeleteTreeBelow(const std::string& path, const FailureReport& report) {
    if (IsLink(GetFileAttributesA(path.c_str()))) return RemoveDirectoryEntry(path, report);
    bool ok = true;
    {
        WIN32_FIND_DATAA found;
        win32::OwnedFind find(FindFirstFileA((path + "\\*").c_str(), &found));
        if (find) {
            do {
                if (IsDotEntry(found.cFileName)) continue;
                const std::string entry = path + "\\" + found.cFileName;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    ok = DeleteTreeBelow(entry, report) && ok;
                } else if (!DeleteFileWhatever(entry)) {
                    ok = ReportLastError(report, "Unable to delete", entry);
                }
            } while (FindNextFileA(find.get(), &found));
        }
    }
    // What stayed inside has been reported; the directory cannot go then.
    if (!ok) return false;
    return RemoveDirectoryEntry(path, report);
}

void CreateDirectoryWithParents(const std::string& directory) {
    if (directory.empty() || win32::PathExists(directory)) return;
    const auto path = PathName::From(directory);
    if (!path || isRoot(*path)) return;
    CreateDirectoryWithParents(directoryOf(*path).text());
    CreateDirectoryA(directory.c_str(), nullptr);
}

}  // namespace

bool DeleteFileWhatever(const std::string& path) {
    if (!win32::PathExists(path)) return true;
    MakeNormal(path);
    return DeleteFileA(path.c_str()) != 0;
}

bool DirectoryHasEntries(const std::string& path) {
    if (IsLink(GetFileAttributesA(path.c_str()))) return false;
    WIN32_FIND_DATAA found;
    win32::OwnedFind find(FindFirstFileA((path + "\\*").c_str(), &found));
    if (!find) return false;
    do {
        if (!IsDotEntry(found.cFileName)) return true;
    } while (FindNextFileA(find.get(), &found));
    return false;
}

bool MayRemoveDirectory(const std::string& path, const FailureReport& report) {
    const auto refusal = RemovalRefusalHere(path);
    if (!refusal) return true;
    report(*refusal);
    return false;
}

bool DeleteDirectoryTree(const std::string& path, const FailureReport& report) {
    if (!win32::PathExists(path)) return true;
    if (!MayRemoveDirectory(path, report)) return false;
    return DeleteTreeBelow(path, report);
}

bool MoveFileBack(const std::string& from, const std::string& to, const FailureReport& report) {
    const auto fromPath = PathName::From(from), toPath = PathName::From(to);
    if (fromPath && toPath && exists(*toPath) && sameFile(*fromPath, *toPath)) return true;
    if (!win32::PathExists(to)) {
        // A move whose record went ahead of it, in a run that ended between
        // the two, never happened: the file is still where it came from.
        if (win32::PathExists(from)) return true;
        report(to + " not found");
        return false;
    }
    if (win32::PathExists(from) && !DeleteFileWhatever(from)) {
        report("Unable to delete " + from);
        return false;
    }
    if (fromPath) CreateDirectoryWithParents(directoryOf(*fromPath).text());
    if (MoveFileA(to.c_str(), from.c_str())) return true;
    // Across drives a rename is impossible: copy, then delete the source.
    if (CopyFileA(to.c_str(), from.c_str(), FALSE) && DeleteFileWhatever(to)) return true;
    report("Unable to move " + to + " to " + from);
    return false;
}

SharedCount ReadSharedCount(const std::string& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
    win32::OwnedKey key(opened);
    DWORD type = 0;
    std::uint8_t data[8] = {};
    DWORD size = sizeof data;
    // A value longer than the eight-byte buffer makes the query fail and so reads as no count.
    if (RegQueryValueExA(key.get(), path.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS) return {};
    return ParseSharedCount(type, data, size);
}

bool WriteDecrementedSharedCount(const std::string& path, const SharedCount& count) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) return false;
    win32::OwnedKey key(opened);
    // A count of 3 is stored as 2, while 1 or less removes the value instead of leaving a zero
    // behind.
    if (count.count <= 1) return RegDeleteValueA(key.get(), path.c_str()) == ERROR_SUCCESS;
    const DWORD lower = static_cast<DWORD>(count.count - 1);
    // Both types get the same four bytes, low byte first; only the type tag differs.
    return RegSetValueExA(key.get(), path.c_str(), 0, count.storedAsDword ? REG_DWORD : REG_BINARY,
                          reinterpret_cast<const BYTE*>(&lower), sizeof lower) == ERROR_SUCCESS;
}

bool InSharedFileDirectory(const std::string& path) {
    const auto file = PathName::From(path);
    if (!file) return false;
    for (const auto& directory : {SystemDirectory(), CommonFilesDirectory()}) {
        if (directory && isInside(*file, *directory)) return true;
    }
    return false;
}

}  // namespace pellam::installer
