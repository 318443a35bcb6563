#include "platform/win32/environment.h"

#include <windows.h>

namespace pellam::win32 {

std::optional<std::string> GetEnvironmentValue(const std::string& name, unsigned long firstBufferSize) {
    std::string buffer(firstBufferSize, '\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD result = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (result == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (result < buffer.size()) {
            buffer.resize(result);
            return buffer;
        }
        // A result not below the buffer size is the size needed (its NUL
        // included). Another thread may let the value grow between two
        // queries, so ask again until it fits; every retry asks for more.
        buffer.assign(result > buffer.size() ? result : buffer.size() + 1, '\0');
    }
}

bool SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
    return SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr) != 0;
}

}  // namespace pellam::win32
