#pragma once
// File-system changes of the undo actions: deleting files whatever their
// attributes, deleting a directory with everything in it, moving a file back,
// and a file's shared-file count in the registry.

#include <functional>
#include <optional>
#include <string>

#include "installer/uninstall/undo_session.h"

namespace pellam::installer {

using FailureReport = std::function<void(const std::string& text)>;

// Read-only, hidden and system attributes are cleared first. A missing file
// is success: there is nothing left to remove.
bool DeleteFileWhatever(const std::string& path);
// Whether the directory holds any entry besides "." and "..".
bool DirectoryHasEntries(const std::string& path);
// The directory with everything in it; a missing directory is success.
bool DeleteDirectoryTree(const std::string& path);
// "to" back to "from" (see the file-moved undo); reports its failures.
bool MoveFileBack(const std::string& from, const std::string& to, const FailureReport& report);

// The count of `path` under HKLM "...\SharedDLLs" (0 without a value).
SharedCount ReadSharedCount(const std::string& path);
// Removes the value (count 1), or writes count - 1 in the stored type.
bool WriteDecrementedSharedCount(const std::string& path, const SharedCount& count);
// Whether the count of a file there is kept by the uninstaller: the shared
// system directory or the Common Files directory.
bool InSharedFileDirectory(const std::string& path);

}  // namespace pellam::installer
