#pragma once
// Paths in their short (8.3) form, as far as they exist: what programs that
// run before long names are available (wininit, the move helper) are given.

#include <string>

namespace pellam::installer {

// A root is kept. Otherwise the path is made absolute; when it does not
// exist it is kept as given. Its directory is converted the same way and its
// last component replaced by the alternate name the system reports, if any.
std::string ShortPathForm(const std::string& path);

}  // namespace pellam::installer
