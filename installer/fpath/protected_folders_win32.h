#pragma once
// The system's folders that nothing of the installer removes or empties
// (the rule: core/installer/removal), as this machine names them.

#include <optional>
#include <string>
#include <vector>

#include "core/installer/removal/protected_folders.h"

namespace pellam::installer {

// The Windows and system directories, the profiles directory (each user's
// profile in it), the user's profile and documents, the shared documents,
// the Program Files folders. A folder the system cannot name is left out.
std::vector<ProtectedFolder> SystemProtectedFolders();

// Why `path` must not be removed or emptied; nothing when it may. The path
// is made full and long (a short "PROGRA~1" names the same folder) first.
std::optional<std::string> RemovalRefusalHere(const std::string& path);

}  // namespace pellam::installer
