#pragma once
// What the directory prompt decides about a typed path, apart from the
// window system.

#include <optional>
#include <string>
#include <string_view>

namespace pellam::installer {

// True when the full path the system made of a typed directory differs
// from what was typed by more than a trailing backslash, so that the user
// is asked whether the full path is meant.
bool NeedsDirectoryConfirmation(const std::string& normalised, const std::string& typed);

// Why a directory is refused as an installation's: a drive's root, from
// which its uninstaller could never leave to remove the installation (it
// finishes from the root of the drive) and whose files are not the
// installation's alone. Nothing when it may be chosen.
std::optional<std::string> DestinationRefusal(std::string_view path);

}  // namespace pellam::installer
