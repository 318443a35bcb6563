#include "platform/win32/user_report.h"

#include <windows.h>

namespace pellam::win32 {

bool WriteToStandardError(const std::string& text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A program without a console may have a null handle or a stale one, which GetFileType reports
    // as unknown.
    if (!error || error == INVALID_HANDLE_VALUE || GetFileType(error) == FILE_TYPE_UNKNOWN) return false;
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return true;
}

bool ReportToStandardError(const char* caption, const std::string& text) {
    return WriteToStandardError(std::string(caption) + ": " + text + "\r\n");
}

void ReportToUser(const char* caption, const std::string& text) {
    if (ReportToStandardError(caption, text)) return;
    // The caption is the box's title here, so the text goes without the "caption: " prefix.
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace pellam::win32
