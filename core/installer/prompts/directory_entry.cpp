#include "core/installer/prompts/directory_entry.h"

#include "core/installer/removal/protected_folders.h"

namespace pellam::installer {

namespace {

std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

bool NeedsDirectoryConfirmation(const std::string& normalised, const std::string& typed) {
    return WithoutTrailingBackslash(normalised) != WithoutTrailingBackslash(typed);
}

std::optional<std::string> DestinationRefusal(std::string_view path) {
    if (!IsDriveRoot(path)) return std::nullopt;
    return std::string(path) +
           " is the root of a drive. An installation there could never be uninstalled: choose a directory on the "
           "drive.";
}

}  // namespace pellam::installer
