#pragma once
// The Windows folders the installer installs into, and its own directory.

#include "core/installer/fpath/path_name.h"

#include <optional>

namespace pellam::installer {

// GetWindowsDirectory.
std::optional<PathName> WindowsDirectory();
// Where the system's version installer puts a shared file: VerFindFile for
// the dummy name "98Lx28.$$$" with "c:\" as the application's directory.
std::optional<PathName> SystemDirectory();
// "CommonFilesDir" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion"; the system directory without it.
std::optional<PathName> CommonFilesDirectory();
// The directory of the running program file.
std::optional<PathName> InstallerDirectory();

}  // namespace pellam::installer
