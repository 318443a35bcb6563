#include "winbridge/bridge.h"

#include "platform/win32/environment.h"
#include "platform/win32/registry.h"
#include "platform/win32/system_error.h"

#include <cstring>

namespace pellam::winbridge {

const char* RegistryRootName(std::uint32_t root) {
    switch (root) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    case 0x80000004u: return "HKEY_PERFORMANCE_DATA";
    case 0x80000005u: return "HKEY_CURRENT_CONFIG";
    case 0x80000006u: return "HKEY_DYN_DATA";
    default: return "UNKNOWN";
    }
}

std::string ErrorReport(const std::string& message, LONG code) {
    // The system's text as it gives it (line break included); built by
    // concatenation, so a long key path cannot overrun anything.
    std::string description = win32::SystemErrorText(static_cast<DWORD>(code));
    if (description.empty()) description = "(null)";
    return "X" + message + "\nError no " + std::to_string(code) + " \"" + description + "\".";
}

std::optional<std::string> EnvironmentValue(const char* name) {
    std::optional<std::string> value = win32::GetEnvironmentValue(name, kFirstEnvironmentBuffer);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::string RegistryStringValue(std::uint32_t root, const char* keyPath, const char* valueName) {
    const char* rootName = RegistryRootName(root);
    // Any other value still goes to the system as a key handle: the caller
    // may know a handle this table does not.
    HKEY rootKey = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(root));
    LONG error = ERROR_SUCCESS;
    win32::OwnedKey key = win32::OpenRegistryKey(rootKey, keyPath, KEY_QUERY_VALUE, &error);
    if (!key) {
        return ErrorReport(std::string("Error opening registry key ") + rootName + " " + keyPath + ".", error);
    }

    char data[kRegistryValueBuffer];
    DWORD size = sizeof data;
    DWORD type = 0;
    error = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (error != ERROR_SUCCESS) {
        return ErrorReport(std::string("Error querying value ") + valueName + " of registry key " + rootName + " " +
                               keyPath + ".",
                           error);
    }
    // Whatever the type, the bytes up to the first NUL; a value stored
    // without one ends at the length the system reported.
    if (size > sizeof data) size = sizeof data;
    return "o" + std::string(data, strnlen(data, size));
}

}  // namespace pellam::winbridge
