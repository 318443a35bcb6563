#pragma once
// Windows paths and POSIX paths of the same files, as Wine maps them, and
// the two forms of a search path list.

#include <optional>
#include <string>

namespace pellam::wedgec {

// Nothing when Wine cannot map the path (all but its last component must
// exist).
std::optional<std::string> UnixPathOf(const std::string& windowsPath);
std::optional<std::string> WindowsPathOf(const std::string& unixPath);

// "C:\a;Z:\b" <-> "/x/a:/b"; entries that cannot be mapped (they cannot be
// searched either) and empty ones are left out.
std::string PosixPathList(const std::string& windowsList);
std::string WindowsPathList(const std::string& posixList);

}  // namespace pellam::wedgec
