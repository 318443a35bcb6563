#pragma once
// Whether a file or directory of this name is there, and which of the two.
// A name the system answers no attributes for is neither.

#include <windows.h>

#include <string>

namespace pellam::win32 {

// Any name the system answers attributes for: a file, a directory, a device.
inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// There and not a directory: a file, or a device such as NUL.
inline bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace pellam::win32
