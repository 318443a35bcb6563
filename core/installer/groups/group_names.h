#pragma once
// The list of group names the group service gives: names separated by "\r\n".

#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

// The names of the list, without empty lines (a lone line feed also ends a line).
std::vector<std::string> SplitGroupNames(std::string_view list);

// True when one name of the list equals `name` without regard to case.
bool GroupListContains(std::string_view list, std::string_view name);

// Equality without regard to ASCII case, as the group names are compared.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// True when `name` can be one folder or file name below the Programs folder:
// not empty, not "." or "..", and without path separators, drive colons,
// wildcards or the other characters file names cannot hold. A group or item
// name that is not would reach outside its folder ("..\\Startup").
bool IsPlainFileName(std::string_view name);

}  // namespace pellam::installer
