#pragma once
// The search behind the FindFile event: a directory tree, the directories of
// PATH, or whole drives of the chosen classes, up to the first match.

#include "core/installer/fpath/path_name.h"

#include <optional>
#include <string>

namespace pellam::installer {

struct FileSearch {
    int searchWhere = 0;  // 0 the tree below startDir, 1 PATH, 2 drives
    bool searchCdRom = false;
    bool searchFixed = false;
    bool searchRemote = false;
    bool searchSubdirs = false;
    std::string startDir;  // expanded
    std::string pattern;   // expanded; the system's wildcard matching
};

// Called before each entry is looked at: dispatches window messages and
// says whether to go on (false once the user cancelled).
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    virtual bool Continue() = 0;
};

// The full path of the first match, or nothing (none found, or cancelled).
std::optional<PathName> FindFile(const FileSearch& search, SearchProgress& progress);

// The drive class of a root ("c:\"), as the controller and the search see it.
int DriveClassOfRoot(const std::string& root);

}  // namespace pellam::installer
