#pragma once
// The files that travel with the uninstaller between its directory and the
// root of the drive: the log, the language module and, when it is there,
// "cuuser.dll".

#include <string>
#include <vector>

#include "installer/media/package_names.h"  // JoinPath

namespace pellam::installer {

// "C:" for "C:\Program\Uninst", "\\server\share" for a path on a share.
std::string DriveRootOf(const std::string& directory);
// A drive letter with its colon, or "\\server\share" with nothing after it.
bool IsDriveRoot(const std::string& directory);

class CompanionFiles {
public:
    CompanionFiles(std::string logName, std::string languageModule);

    // Moves every companion from `from` to `to`. A required one that is
    // missing (or a move that fails) moves back those already moved and
    // answers false with `missing` set to the source path.
    bool move(const std::string& from, const std::string& to, std::string& missing) const;
    // Deletes them from `directory` (nothing when one is gone already).
    void remove(const std::string& directory) const;

private:
    struct Companion {
        std::string name;
        bool required;
    };
    std::vector<Companion> files_;
};

}  // namespace pellam::installer
