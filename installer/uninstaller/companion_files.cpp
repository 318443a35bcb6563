#include "installer/uninstaller/companion_files.h"

#include <windows.h>

#include <cstring>

#include "installer/uninstaller/file_removal.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

std::string DriveRootOf(const std::string& directory) {
    if (directory.size() >= 2 && directory[1] == ':') return directory.substr(0, 2);
    if (directory.rfind("\\\\", 0) == 0) {
        // The search starts behind the two leading backslashes. In "\\srv\share\dir" it finds the
        // one after "srv", then the one after "share", and the text before that is the root.
        const std::size_t server = directory.find('\\', 2);
        if (server == std::string::npos) return directory;
        const std::size_t share = directory.find('\\', server + 1);
        return share == std::string::npos ? directory : directory.substr(0, share);
    }
    return directory;
}

bool IsDriveRoot(const std::string& directory) {
    if (directory.size() == 2 && directory[1] == ':') return true;
    if (directory.size() == 3 && directory[1] == ':' && directory[2] == '\\') return true;
    if (directory.rfind("\\\\", 0) != 0) return false;
    const std::size_t server = directory.find('\\', 2);
    // A server name and the start of a share name are both needed, so "\\srv\" is no root, and
    // neither is "\\srv\share\" with its trailing backslash.
    return server != std::string::npos && server > 2 && server + 1 < directory.size() &&
           directory.find('\\', server + 1) == std::string::npos;
}

CompanionFiles::CompanionFiles(std::string logName, std::string languageModule)
    : files_{{std::move(logName), true}, {std::move(languageModule), true}, {"cuuser.dll", false}} {}

bool CompanionFiles::move(const std::string& from, const std::string& to, std::string& missing,
                          KeptAsideCompanions* aside) const {
    std::vector<const Companion*> moved;
    KeptAsideCompanions keptHere;
    for (const Companion& file : files_) {
        const std::string source = JoinPath(from, file.name), target = JoinPath(to, file.name);
        if (!win32::PathExists(source)) {
            if (!file.required) continue;
        } else {
            const bool inTheWay = win32::PathExists(target);
            const bool cleared = !inTheWay || (aside != nullptr ? keptHere.keep(target) : DeleteFileWhatever(target));
            if (cleared && MoveFileA(source.c_str(), target.c_str())) {
                moved.push_back(&file);
                continue;
            }
        }
        for (const Companion* back : moved) {
            MoveFileA(JoinPath(to, back->name).c_str(), JoinPath(from, back->name).c_str());
        }
        keptHere.restore();
        missing = source;
        return false;
    }
    if (aside != nullptr) *aside = std::move(keptHere);
    return true;
}

namespace {

constexpr char kSection[] = "CVMAIN";
constexpr char kEntryPrefix[] = "k:";

}  // namespace

bool KeptAsideCompanions::keep(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        char suffix[16];
        wsprintfA(suffix, ".k%03d", n);
        const std::string asidePath = path + suffix;
        if (win32::PathExists(asidePath)) continue;
        if (!MoveFileA(path.c_str(), asidePath.c_str())) return false;
        files_.emplace_back(path, asidePath);
        return true;
    }
    return false;
}

void KeptAsideCompanions::restore() {
    for (const auto& [path, asidePath] : files_) {
        if (!win32::PathExists(asidePath)) continue;
        DeleteFileWhatever(path);
        MoveFileA(asidePath.c_str(), path.c_str());
    }
    files_.clear();
}

void KeptAsideCompanions::write() const {
    for (const auto& [path, asidePath] : files_)
        WriteProfileStringA(kSection, (kEntryPrefix + path).c_str(), asidePath.c_str());
}

void KeptAsideCompanions::forget() const {
    for (const auto& file : files_) WriteProfileStringA(kSection, (kEntryPrefix + file.first).c_str(), nullptr);
}

KeptAsideCompanions KeptAsideCompanions::Read() {
    KeptAsideCompanions kept;
    std::vector<char> keys(8192);
    const DWORD length = GetProfileStringA(kSection, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()));
    for (const char* key = keys.data(); key < keys.data() + length && *key != '\0'; key += std::strlen(key) + 1) {
        const std::string name = key;
        if (name.rfind(kEntryPrefix, 0) != 0) continue;
        char asidePath[MAX_PATH] = {};
        GetProfileStringA(kSection, key, "", asidePath, sizeof asidePath);
        if (asidePath[0] != '\0') kept.files_.emplace_back(name.substr(std::strlen(kEntryPrefix)), asidePath);
    }
    return kept;
}

void CompanionFiles::remove(const std::string& directory) const {
    for (const Companion& file : files_) DeleteFileWhatever(JoinPath(directory, file.name));
}

}  // namespace pellam::installer
