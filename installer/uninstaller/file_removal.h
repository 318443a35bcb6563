#pragma once
// File-system changes of the undo actions: deleting files whatever their
// attributes, deleting a directory with everything in it, moving a file back,
// and a file's shared-file count in the registry.

#include <functional>
#include <optional>
#include <string>

#include "core/installer/uninstall/undo_session.h"

namespace pellam::installer {

using FailureReport = std::function<void(const std::string& text)>;

// Read-only, hidden and system attributes are cleared first. A missing file
// is success: there is nothing left to remove. On failure the system's
// error is the thread's last error.
bool DeleteFileWhatever(const std::string& path);
// Whether the directory holds any entry besides "." and "..". A link
// (junction, symbolic link) holds nothing of its own.
bool DirectoryHasEntries(const std::string& path);
// False, with the reason reported, for a directory nothing removes or
// empties: a drive's root, the system's folders, a directory holding one.
bool MayRemoveDirectory(const std::string& path, const FailureReport& report);
// The directory with everything in it; a missing directory is success. A
// link inside it (or the directory itself being one) is removed as a link:
// what it points at stays. Each entry that stays is reported with the
// system's error. Refused as MayRemoveDirectory says.
bool DeleteDirectoryTree(const std::string& path, const FailureReport& report);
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
