#pragma once
// The stored Java choice ("Java" value of the launcher's registry key): a
// label with the java.exe path in parentheses, or "[Default]".

#include <optional>
#include <string>
#include <string_view>

namespace pellam::launch {

// The path the value names: the text strictly between its last "(" and its
// last ")", when that "(" comes first with at least one character between
// them and the value does not begin with "[". Nothing otherwise.
std::optional<std::string> JavaPathFromSetting(std::string_view value);

}  // namespace pellam::launch
