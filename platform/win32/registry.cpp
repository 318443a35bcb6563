#include "platform/win32/registry.h"

#include <cstring>
#include <vector>

namespace pellam::win32 {

OwnedKey OpenRegistryKey(HKEY root, const std::string& path, REGSAM access, LONG* error) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(root, path.c_str(), 0, access, &key);
    // Written on success too, as ERROR_SUCCESS, so the caller need not preset it.
    if (error) *error = result;
    return OwnedKey(result == ERROR_SUCCESS ? key : nullptr);
}

// An existing key is opened unchanged, and missing parent keys are created on the way.
OwnedKey CreateRegistryKey(HKEY root, const std::string& path, REGSAM access, LONG* error) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                  &key, &disposition);
    if (error) *error = result;
    return OwnedKey(result == ERROR_SUCCESS ? key : nullptr);
}

std::optional<std::string> QueryFixedString(HKEY key, const std::string& valueName, DWORD bufferSize) {
    std::vector<char> buffer(bufferSize + 1, '\0');
    // Goes in as the room available and comes back as the bytes read. With bufferSize 4, "abc" and
    // its NUL fit, while "abcd" needs 5 and the call fails.
    DWORD size = bufferSize;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, valueName.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result != ERROR_SUCCESS) return std::nullopt;
    // buffer has one spare NUL past bufferSize, so strnlen always stops.
    size_t length = strnlen(buffer.data(), size);
    return std::string(buffer.data(), length);
}

LONG SetStringValue(HKEY key, const std::string& valueName, const std::string& value) {
    return RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

}  // namespace pellam::win32
