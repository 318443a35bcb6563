#pragma once
// What the directory prompt decides about a typed path, apart from the
// window system.

#include <string>

namespace pellam::installer {

// True when the full path the system made of a typed directory differs
// from what was typed by more than a trailing backslash, so that the user
// is asked whether the full path is meant.
bool NeedsDirectoryConfirmation(const std::string& normalised, const std::string& typed);

}  // namespace pellam::installer
