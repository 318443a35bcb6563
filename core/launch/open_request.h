#pragma once
// The open request line both launchers write to the IDE's standard input:
// "open2:" + language + line number + ":" + path + "\n". There is no
// escaping; the path runs to the line feed.

#include <cstdint>
#include <string>

namespace pellam::launch {

// The line for one request, formatted as "open2:%c%d:%s\n".
std::string FormatOpenRequest(char language, std::int32_t lineNumber, const std::string& path);

// A drive path such as C:\x: at least two characters, a letter, a colon, and
// the first backslash at position 2. Drive-relative names ("C:x") and network
// paths ("\\server\share") are not.
bool IsAbsoluteDrivePath(const std::string& fileName);

// The path a request names before the shell puts it in canonical form: the
// file name itself when it is absolute, else base + "\" + fileName (an empty
// name gives the base directory followed by a backslash).
std::string ResolveRequestPath(const std::string& baseDirectory, const std::string& fileName);

}  // namespace pellam::launch
