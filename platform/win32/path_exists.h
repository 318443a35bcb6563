#pragma once
// Whether a file or directory of this name is there.

#include <windows.h>

#include <string>

namespace pellam::win32 {

// Any name the system answers attributes for: a file, a directory, a device.
inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace pellam::win32
