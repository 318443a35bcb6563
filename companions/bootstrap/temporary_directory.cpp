#include "companions/bootstrap/temporary_directory.h"

#include <vector>

#include "platform/win32/system_error.h"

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

std::string ErrorText(DWORD code) {
    return "error " + std::to_string(code) + ", " + win32::SystemErrorTextTrimmed(code);
}

std::optional<std::string> TemporaryParent() {
    char base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length >= sizeof base) return std::nullopt;
    std::string parent(base, length);
    if (!parent.empty() && parent.back() == '\\') parent.pop_back();
    return parent;
}

// Without sharing: while this handle is open nobody else opens the file.
HANDLE OpenLock(const std::string& path, DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

std::optional<TemporaryDirectory> TemporaryDirectory::Create(std::string& problem) {
    const auto parent = TemporaryParent();
    if (!parent) {
        problem = "The temporary directory cannot be determined.";
        return std::nullopt;
    }
    const DWORD seed = GetCurrentProcessId() ^ GetTickCount();
    for (DWORD attempt = 0; attempt < 1000; ++attempt) {
        char name[32];
        wsprintfA(name, "\\cvs%05lx.tmp", static_cast<unsigned long>((seed + attempt) & 0xFFFFF));
        const std::string path = *parent + name;
        if (path.size() + 16 >= MAX_PATH) break;
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            win32::OwnedHandle lock(OpenLock(path + "\\" + kLockFileName, CREATE_NEW));
            if (lock) return TemporaryDirectory(path, std::move(lock));
            problem = "The lock file in " + path + " cannot be made: " + ErrorText(GetLastError()) + ".";
            // Empty but for nothing: it goes, or stays empty and unlocked,
            // which no later run takes for one of its own.
            RemoveDirectoryA(path.c_str());
            return std::nullopt;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    problem = "No new directory can be made in " + *parent + ".";
    return std::nullopt;
}

std::optional<TemporaryDirectory> TemporaryDirectory::Claim(const std::string& path) {
    win32::OwnedHandle lock(OpenLock(path + "\\" + kLockFileName, OPEN_EXISTING));
    if (!lock) return std::nullopt;
    return TemporaryDirectory(path, std::move(lock));
}

std::vector<std::string> TemporaryDirectory::Candidates() {
    std::vector<std::string> paths;
    const auto parent = TemporaryParent();
    if (!parent) return paths;
    WIN32_FIND_DATAA found;
    win32::OwnedFind find(FindFirstFileA((*parent + "\\cvs*.tmp").c_str(), &found));
    if (!find) return paths;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) paths.push_back(*parent + "\\" + found.cFileName);
    } while (FindNextFileA(find.get(), &found));
    return paths;
}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
    other.path_.clear();
}

TemporaryDirectory::~TemporaryDirectory() {
    // Whoever wanted to know has called remove(); what stays now stays
    // unlocked, for the next setup.exe to find.
    std::string ignored;
    remove(ignored);
}

bool TemporaryDirectory::remove(std::string& problem) {
    if (path_.empty()) return true;
    // The lock goes last but one: a run that finds the directory meanwhile
    // sees it locked until only the lock is left.
    std::string stayed;
    DWORD code = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        stayed.clear();
        for (const std::string& name : FilesIn(path_)) {
            if (name == kLockFileName) continue;
            const std::string file = path_ + "\\" + name;
            // A failure to clear the attributes shows as the deletion's.
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileA(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
                code = GetLastError();
                stayed = file;
            }
        }
        if (stayed.empty()) break;
        Sleep(100);
    }
    if (!stayed.empty()) {
        problem = stayed + " cannot be deleted: " + ErrorText(code) + ".";
        return false;
    }
    lock_.reset();
    const std::string lock = file(kLockFileName);
    if (!DeleteFileA(lock.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        problem = lock + " cannot be deleted: " + ErrorText(GetLastError()) + ".";
        return false;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (RemoveDirectoryA(path_.c_str()) || GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            path_.clear();
            return true;
        }
        code = GetLastError();
        Sleep(100);
    }
    problem = path_ + " cannot be removed: " + ErrorText(code) + ".";
    return false;
}

}  // namespace pellam::bootstrap
