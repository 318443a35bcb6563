/*
 * Works out drive roots and moves or deletes a fixed set of files as a group. move goes through
 * the set in order and undoes its earlier moves when one fails, while remove deletes whatever is
 * there.
 */
#include "uninstaller/companion_files.h"

#include <windows.h>

#include "uninstaller/file_removal.h"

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

bool CompanionFiles::move(const std::string& from, const std::string& to, std::string& missing) const {
    std::vector<const Companion*> moved;
    for (const Companion& file : files_) {
        const std::string source = JoinPath(from, file.name), target = JoinPath(to, file.name);
        if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // An absent optional file is skipped, but one that exists and cannot be moved fails
            // the whole move, just like a required one.
            if (!file.required) continue;
        } else {
            // A leftover of an earlier run in the way is replaced.
            DeleteFileWhatever(target);
            if (MoveFileA(source.c_str(), target.c_str())) {
                moved.push_back(&file);
                continue;
            }
        }
        // Files skipped as absent are not in this list, so just the completed moves are reversed.
        for (const Companion* back : moved) {
            MoveFileA(JoinPath(to, back->name).c_str(), JoinPath(from, back->name).c_str());
        }
        missing = source;
        return false;
    }
    return true;
}

void CompanionFiles::remove(const std::string& directory) const {
    for (const Companion& file : files_) DeleteFileWhatever(JoinPath(directory, file.name));
}

}  // namespace pellam::installer
