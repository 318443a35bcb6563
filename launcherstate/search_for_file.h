#pragma once
// File search with the system's search-path semantics (SearchPathA).

#include <optional>
#include <string>

namespace pellam::launcher {

// The full path of the first `fileName` found along `searchPath` (one
// directory or a semicolon-separated list, searched in order), or nothing.
// Without a search path (an unset PATH) the system's default order applies:
// the program's directory, the current directory, the system directories,
// the Windows directory, then PATH. The result may be longer than 260
// characters: the search is then repeated with a buffer of the reported size.
std::optional<std::string> SearchForFile(const std::optional<std::string>& searchPath, const std::string& fileName);

}  // namespace pellam::launcher
