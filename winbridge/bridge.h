#pragma once
// What the two native methods do, apart from the JNI string handling: the
// environment query with its two buffer sizes, and the registry read with its
// "o"/"X" result text.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pellam::winbridge {

// The first environment query uses this many bytes; a longer value takes a
// second query of the size the system reports.
constexpr DWORD kFirstEnvironmentBuffer = 270;

// Registry values are read into a buffer of this size; a longer one fails.
constexpr DWORD kRegistryValueBuffer = 1024;

// The name used in messages for a root the caller passes, "UNKNOWN" for a
// value that is not one of the system's predefined keys.
const char* RegistryRootName(std::uint32_t root);

// "X<message>\nError no <code> \"<system's text>\"." ; "(null)" stands for the
// text when the system has none for the code.
std::string ErrorReport(const std::string& message, LONG code);

// The variable's value; nothing when it is not set or empty.
std::optional<std::string> EnvironmentValue(const char* name);

// "o" and the value's bytes up to its first NUL, or an error report.
std::string RegistryStringValue(std::uint32_t root, const char* keyPath, const char* valueName);

}  // namespace pellam::winbridge
