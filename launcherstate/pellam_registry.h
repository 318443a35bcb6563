#pragma once
// The launcher's stored settings: key Software\VANTOR\PELLAM with the REG_SZ
// values Arguments, Java and Extensions. Values are read into fixed buffers;
// a value that does not fit, its terminating NUL included, counts as absent,
// and so does a missing or unreadable key or value. The stored type is not
// looked at: the bytes are taken as text up to the first NUL.

#include "core/launch/java_setting.h"

#include <windows.h>

#include <optional>
#include <string>

namespace pellam::launcher {

inline constexpr const char* kPellamKey = "Software\\VANTOR\\PELLAM";
inline constexpr const char* kArgumentsValue = "Arguments";
inline constexpr const char* kJavaValue = "Java";
inline constexpr const char* kExtensionsValue = "Extensions";

inline constexpr DWORD kArgumentsBufferSize = 1000;
inline constexpr DWORD kJavaBufferSize = 1000;
inline constexpr DWORD kExtensionsBufferSize = 260;

// One value of an open key read into a buffer of `bufferSize` bytes; nothing
// when it is missing or does not fit with its terminating NUL.
std::optional<std::string> ReadFixedValue(HKEY key, const char* valueName, DWORD bufferSize);

// One value of `root`\`subKey` (opened with KEY_READ) read the same way.
std::optional<std::string> ReadFixedValue(HKEY root, const char* subKey, const char* valueName, DWORD bufferSize);

// Arguments: HKEY_CURRENT_USER; only when that gives no value,
// HKEY_LOCAL_MACHINE.
std::optional<std::string> ReadStoredArgumentsValue();

// Java: HKEY_CURRENT_USER only.
std::optional<std::string> ReadJavaValue();

// Extensions: HKEY_LOCAL_MACHINE only.
std::optional<std::string> ReadExtensionsValue();

// The java.exe path the Java value names (see launch/java_setting.h).
using launch::JavaPathFromSetting;

}  // namespace pellam::launcher
