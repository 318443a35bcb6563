#pragma once
// The files that travel with the uninstaller between its directory and the
// root of the drive: the log, the language module and, when it is there,
// "cuuser.dll".

#include <string>
#include <utility>
#include <vector>

#include "core/installer/media/package_names.h"  // JoinPath

namespace pellam::installer {

// "C:" for "C:\Program\Uninst", "\\server\share" for a path on a share.
std::string DriveRootOf(const std::string& directory);
// A drive letter with its colon, or "\\server\share" with nothing after it.
bool IsDriveRoot(const std::string& directory);

// Files that lay in the root under a companion's name before the
// uninstaller came (someone's own): moved aside to a free name while the
// uninstaller is there, and given their names back when it leaves. Kept in
// win.ini's "CVMAIN" section for the copy of the uninstaller in the root.
class KeptAsideCompanions {
public:
    // Moves `path` aside (a free name beside it); false when it cannot.
    bool keep(const std::string& path);
    // Every file back under its own name (what holds the name now goes).
    void restore();
    bool empty() const { return files_.empty(); }
    // "CVMAIN": one entry per file, "k:" + its path, the aside path as value.
    void write() const;
    void forget() const;
    static KeptAsideCompanions Read();

private:
    std::vector<std::pair<std::string, std::string>> files_;  // path, aside path
};

class CompanionFiles {
public:
    CompanionFiles(std::string logName, std::string languageModule);

    // Moves every companion from `from` to `to`. A required one that is
    // missing (or a move that fails) moves back those already moved and
    // answers false with `missing` set to the source path. A file in the way
    // is moved aside into `aside` when one is given (someone's file in the
    // root), else replaced (a leftover of an earlier run in the directory).
    bool move(const std::string& from, const std::string& to, std::string& missing,
              KeptAsideCompanions* aside = nullptr) const;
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
