#include "launcherstate/pellam_registry.h"

#include "platform/win32/registry.h"

#include <cstring>
#include <vector>

namespace pellam::launcher {

std::optional<std::string> ReadFixedValue(HKEY key, const char* valueName, DWORD bufferSize) {
    std::vector<char> buffer(bufferSize, '\0');
    DWORD size = bufferSize;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (size > bufferSize) return std::nullopt;
    const char* nul = static_cast<const char*>(memchr(buffer.data(), '\0', size));
    if (nul) return std::string(buffer.data(), static_cast<size_t>(nul - buffer.data()));
    // Stored without a NUL: it fits only if there is room left for one.
    if (size >= bufferSize) return std::nullopt;
    return std::string(buffer.data(), size);
}

std::optional<std::string> ReadFixedValue(HKEY root, const char* subKey, const char* valueName, DWORD bufferSize) {
    win32::OwnedKey key = win32::OpenRegistryKey(root, subKey, KEY_READ);
    if (!key) return std::nullopt;
    return ReadFixedValue(key.get(), valueName, bufferSize);
}

std::optional<std::string> ReadStoredArgumentsValue() {
    if (auto value = ReadFixedValue(HKEY_CURRENT_USER, kPellamKey, kArgumentsValue, kArgumentsBufferSize))
        return value;
    return ReadFixedValue(HKEY_LOCAL_MACHINE, kPellamKey, kArgumentsValue, kArgumentsBufferSize);
}

std::optional<std::string> ReadJavaValue() {
    return ReadFixedValue(HKEY_CURRENT_USER, kPellamKey, kJavaValue, kJavaBufferSize);
}

std::optional<std::string> ReadExtensionsValue() {
    return ReadFixedValue(HKEY_LOCAL_MACHINE, kPellamKey, kExtensionsValue, kExtensionsBufferSize);
}

}  // namespace pellam::launcher
