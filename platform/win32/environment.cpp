#include "win32/environment.h"

#include <windows.h>

#include <vector>

namespace pellam::win32 {

std::optional<std::string> GetEnvironmentValue(const std::string& name) {
    std::vector<char> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(length);  // the reported size includes the terminating NUL
    }
}

bool SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
    return SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr) != 0;
}

}  // namespace pellam::win32
