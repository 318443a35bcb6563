/*
 * Finds the first file that matches a pattern. FindFile chooses the starting directories from
 * searchWhere and hands each to SearchTree, which tries a directory's own entries before it
 * descends. An empty result alone cannot tell a cancel from a search without a match, so one
 * `stopped` flag is shared by the whole search; the recursion and the loops over PATH and the
 * drives test it before they go on.
 */
#include "installer/fpath/find_file.h"

#include "installer/fpath/file_queries.h"

#include "core/installer/fpath/search_places.h"
#include "platform/win32/environment.h"
#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <cstring>

namespace pellam::installer {

namespace {

bool IsDots(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// Searches one directory, then (when asked) its subdirectories depth first,
// each level in the system's find order. `stopped` is set on a cancel.
std::optional<PathName> SearchTree(const PathName& directory, const std::string& pattern, bool subdirectories,
                                   SearchProgress& progress, bool& stopped) {
    WIN32_FIND_DATAA data;
    if (const auto wanted = join(directory, pattern)) {
        // This handle is closed at the end of the block, before the second listing reuses `data`.
        // Each level of the recursion has its own buffer.
        win32::OwnedFind find(FindFirstFileA(wanted->c_str(), &data));
        for (bool more = find.valid(); more; more = FindNextFileA(find.get(), &data)) {
            if (!progress.Continue()) {
                stopped = true;
                return std::nullopt;
            }
            // A directory whose name matches the pattern is not a result; it can only be entered
            // in the second pass.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (auto found = join(directory, data.cFileName)) return found;
        }
    }
    if (!subdirectories) return std::nullopt;
    // The subdirectories need a listing of their own, because the pattern would hide them: "*.inf"
    // does not match a folder named "drivers".
    const auto all = join(directory, "*.*");
    if (!all) return std::nullopt;
    win32::OwnedFind find(FindFirstFileA(all->c_str(), &data));
    for (bool more = find.valid(); more; more = FindNextFileA(find.get(), &data)) {
        if (!progress.Continue()) {
            stopped = true;
            return std::nullopt;
        }
        // Without the test for dots the search would enter the same directory again or climb to
        // its parent.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDots(data.cFileName)) continue;
        const auto below = join(directory, data.cFileName);
        // A subdirectory whose path cannot be formed is skipped, and its siblings are still
        // searched.
        if (!below) continue;
        if (auto found = SearchTree(*below, pattern, true, progress, stopped)) return found;
        if (stopped) return std::nullopt;
    }
    return std::nullopt;
}

DriveType TypeOfRoot(const std::string& root) {
    switch (GetDriveTypeA(root.c_str())) {
    case DRIVE_REMOVABLE: return DriveType::Removable;
    case DRIVE_FIXED: return DriveType::Fixed;
    case DRIVE_REMOTE: return DriveType::Remote;
    case DRIVE_CDROM: return DriveType::CdRom;
    case DRIVE_UNKNOWN:
    case DRIVE_NO_ROOT_DIR: return DriveType::Unknown;
    default: return DriveType::Other;
    }
}

}  // namespace

int DriveClassOfRoot(const std::string& root) {
    const DriveType type = TypeOfRoot(root);
    std::uint32_t units = 0;
    if (type == DriveType::Removable) {
        // Asking an empty floppy drive must not bring up the system's
        // "no disk" box.
        const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
        // Only removable drives are measured; the other types are classified with 0 units, and so
        // is a removable drive that cannot be read.
        units = driveFreeUnits(root).value_or(0);
        // The error mode belongs to the whole process, so the former one is put back at once.
        SetErrorMode(mode);
    }
    return static_cast<int>(ClassifyDrive(type, units));
}

std::optional<PathName> FindFile(const FileSearch& search, SearchProgress& progress) {
    bool stopped = false;
    auto searchIn = [&](const std::string& directory, bool subdirectories) -> std::optional<PathName> {
        const auto start = PathName::From(directory);
        if (!start) return std::nullopt;
        return SearchTree(*start, search.pattern, subdirectories, progress, stopped);
    };
    switch (search.searchWhere) {
    case 0:
        return searchIn(search.startDir, search.searchSubdirs);
    case 1:
        for (const std::string& directory : SplitSearchPath(win32::GetEnvironmentValue("PATH").value_or(""))) {
            if (auto found = searchIn(directory, search.searchSubdirs)) return found;
            if (stopped) return std::nullopt;
        }
        return std::nullopt;
    case 2:
        // The letters are tried in order, so with matches on several drives the lowest letter
        // wins. The class test comes before the search, so a drive of an unwanted class is never
        // listed.
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            const auto driveClass = static_cast<DriveClass>(DriveClassOfRoot(root));
            if (!DriveClassSearched(driveClass, search.searchCdRom, search.searchFixed, search.searchRemote)) continue;
            if (auto found = searchIn(root, search.searchSubdirs)) return found;
            if (stopped) return std::nullopt;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace pellam::installer
