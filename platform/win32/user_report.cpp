#include "win32/user_report.h"

#include <windows.h>

namespace pellam::win32 {

void ReportToUser(const char* caption, const std::string& text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN) {
        const std::string line = std::string(caption) + ": " + text + "\r\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace pellam::win32
