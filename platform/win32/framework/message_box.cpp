#include "platform/win32/framework/message_box.h"

namespace pellam::win32 {

std::string ExecutableBaseName() {
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length < MAX_PATH ? length : MAX_PATH);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Searched after the directory is cut off, so a dot in a folder name cannot match; "a.b.exe"
    // gives "a.b".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

int ShowMessage(HWND owner, const std::string& text) {
    const std::string caption = ExecutableBaseName();
    return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace pellam::win32
