#pragma once
// The short (8.3) form of a path, as Program Manager and the log's item
// records hold paths, and the long form a link is made with.

#include <string>

namespace pellam::installer {

// From the root down, every existing component that has a short alternative
// name is replaced by it; components that do not exist stay as they are.
std::string ShortFormOfPath(const std::string& path);

// The same walk giving each existing component its own (long) name, as
// GetLongPathName does; the Windows 95 and NT 4 families lack that call, and
// a directory search answers the same on every one.
std::string LongFormOfPath(const std::string& path);

}  // namespace pellam::installer
