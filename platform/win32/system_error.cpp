#include "platform/win32/system_error.h"

namespace pellam::win32 {

std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the call stores a pointer to its own buffer in `text`, hence the cast.
    // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
        nullptr);
    if (length == 0 || text == nullptr) return std::string();
    std::string result(text, length);
    LocalFree(text);
    return result;
}

std::string SystemErrorTextTrimmed(DWORD code) {
    std::string text = SystemErrorText(code);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace pellam::win32
