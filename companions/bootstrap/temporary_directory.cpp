/*
 * Makes a new directory and ties it to one owning object. Create hands out an object only for a
 * directory it has just made, a move passes the ownership on, and remove() runs from the
 * destructor at the latest. An empty `path_` means that nothing is owned any more, so remove() can
 * be called again and a moved-from object deletes nothing.
 */
#include "temporary_directory.h"

#include <windows.h>

#include <vector>

#include "win32/owned_handle.h"

namespace pellam::bootstrap {

namespace {

// The files of a directory (it holds no subdirectories of ours).
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    win32::OwnedFind find(FindFirstFileA((directory + "\\*").c_str(), &found));
    if (!find) return names;
    do {
        // This also leaves out "." and "..", which the search returns like other directories.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
    } while (FindNextFileA(find.get(), &found));
    return names;
}

}  // namespace

std::optional<TemporaryDirectory> TemporaryDirectory::Create(std::string& problem) {
    char base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof base, base);
    // On success the length excludes the final null; a larger value is the buffer size that would
    // have been needed.
    if (length == 0 || length >= sizeof base) {
        problem = "The temporary directory cannot be determined.";
        return std::nullopt;
    }
    std::string parent(base, length);
    if (!parent.empty() && parent.back() == '\\') parent.pop_back();
    const DWORD seed = GetCurrentProcessId() ^ GetTickCount();
    for (DWORD attempt = 0; attempt < 1000; ++attempt) {
        char name[32];
        // The low 20 bits give five hex digits, and each attempt takes the next number: after
        // `cvsfffff.tmp` comes `cvs00000.tmp`.
        wsprintfA(name, "\\cvs%05lx.tmp", static_cast<unsigned long>((seed + attempt) & 0xFFFFF));
        const std::string path = parent + name;
        // Keeps room below MAX_PATH for a backslash and a short file name.
        if (path.size() + 16 >= MAX_PATH) break;
        if (CreateDirectoryA(path.c_str(), nullptr)) return TemporaryDirectory(path);
        // Only a name that is taken is worth another number; other errors would come again.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    problem = "No new directory can be made in " + parent + ".";
    return std::nullopt;
}

// Without the clearing, the destructor of the source would delete the directory that the new owner
// uses.
TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

TemporaryDirectory::~TemporaryDirectory() { remove(); }

bool TemporaryDirectory::remove() {
    if (path_.empty()) return true;
    // Fifty rounds with 100 ms between them wait about five seconds. The files are listed anew in
    // each round, so one that was busy is tried again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        for (const std::string& name : FilesIn(path_)) {
            const std::string file = path_ + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attributes are reset first.
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
        // A directory that is already gone counts as removed.
        if (RemoveDirectoryA(path_.c_str()) || GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            path_.clear();
            return true;
        }
        Sleep(100);
    }
    return false;
}

}  // namespace pellam::bootstrap
