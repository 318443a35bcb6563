#pragma once
// The open request line both launchers write to the IDE's standard input:
// "open2:" + language + line number + ":" + path + "\n". There is no
// escaping; the path runs to the line feed.

#include <cstdint>
#include <string>
#include <string_view>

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

// Whether the text of a hand-off block is exactly one open request line:
// "open2:", a language character, a decimal line number, ":", a path, and
// one line feed at the end. A second line in the same block (an "exit", say)
// makes the block unfit, and so does a carriage return, which ends a line
// for the IDE's reader as well.
bool IsHandOffLine(std::string_view text);

}  // namespace pellam::launch
