#pragma once
// Which directories the installer and the uninstaller never remove or
// empty, whatever a script or a log asks: a drive's root, and the system's
// own folders (the Windows and system directories, the users' profiles and
// documents, the Program Files folder itself), and every directory that
// holds one of them. The Windows layer only finds the folders; the rule is
// here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

struct ProtectedFolder {
    std::string path;  // full path
    std::string what;  // "the Windows directory"
    // Each directory directly inside it is protected too (the profiles
    // directory: every user's profile).
    bool itsChildrenToo = false;
    std::string whatChild;  // "a user's profile"
};

// Why removing `path` (a full path; the Windows layer makes it one) is
// refused, in the system's words ("C:\windows is the Windows directory");
// nothing when it may go. A path that is not a full one is refused: what it
// names depends on a current directory.
std::optional<std::string> RemovalRefusal(std::string_view path, const std::vector<ProtectedFolder>& folders);

// Whether `path` is a drive's root ("C:", "C:\", "\\server\share"),
// spelled however (".." and doubled backslashes resolved).
bool IsDriveRoot(std::string_view path);

}  // namespace pellam::installer
