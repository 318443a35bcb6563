#pragma once
// The short (8.3) form of a path, as Program Manager and links store paths.

#include <string>

namespace pellam::installer {

// From the root down, every existing component that has a short alternative
// name is replaced by it; components that do not exist stay as they are.
std::string ShortFormOfPath(const std::string& path);

}  // namespace pellam::installer
