#pragma once
// Registry access with owned keys.

#include "platform/win32/owned_handle.h"

#include <optional>
#include <string>

namespace pellam::win32 {

// Opens an existing key; an invalid owner (and the error in *error) on failure.
OwnedKey OpenRegistryKey(HKEY root, const std::string& path, REGSAM access, LONG* error = nullptr);

// Creates or opens a key for writing.
OwnedKey CreateRegistryKey(HKEY root, const std::string& path, REGSAM access, LONG* error = nullptr);

// Reads a value into a buffer of exactly `bufferSize` bytes, as programs with
// fixed buffers do: a value that does not fit (its terminating NUL included)
// counts as absent. The text ends at the first NUL within what was read.
std::optional<std::string> QueryFixedString(HKEY key, const std::string& valueName, DWORD bufferSize);

// Writes a REG_SZ value (its terminating NUL included); the system's error code.
LONG SetStringValue(HKEY key, const std::string& valueName, const std::string& value);

}  // namespace pellam::win32
