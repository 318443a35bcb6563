#include "wedge/wedge2/late_calls.h"

#include <shellapi.h>

namespace pellam::wedge2::late {

namespace {

// The entry `name` of `module`, which is loaded on the first call and stays
// loaded for the rest of the process, as a library the program imported
// would; nullptr when either is missing.
template <class Function>
Function Bound(const char* module, const char* name) {
    HMODULE library = GetModuleHandleA(module);
    if (library == nullptr) library = LoadLibraryA(module);
    if (library == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

#define PELLAM_LATE(module, name) \
    static const auto call = Bound<decltype(&::name)>(module, #name)

}  // namespace

DWORD_PTR FileExeType(const char* path) {
    PELLAM_LATE("shell32.dll", SHGetFileInfoA);
    return call ? call(path, 0, nullptr, 0, SHGFI_EXETYPE) : 0;
}

BOOL EnumWindows(WNDENUMPROC visit, LPARAM parameter) {
    PELLAM_LATE("user32.dll", EnumWindows);
    return call ? call(visit, parameter) : FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
    PELLAM_LATE("user32.dll", GetWindow);
    return call ? call(window, relation) : nullptr;
}

LONG GetWindowLongA(HWND window, int index) {
    PELLAM_LATE("user32.dll", GetWindowLongA);
    return call ? call(window, index) : 0;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    PELLAM_LATE("user32.dll", GetWindowThreadProcessId);
    return call ? call(window, processId) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PELLAM_LATE("user32.dll", PostMessageA);
    return call ? call(window, message, wParam, lParam) : FALSE;
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
    PELLAM_LATE("user32.dll", SetWindowPos);
    return call ? call(window, after, x, y, width, height, flags) : FALSE;
}

SHORT VkKeyScanA(CHAR ch) {
    PELLAM_LATE("user32.dll", VkKeyScanA);
    return call ? call(ch) : -1;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
    PELLAM_LATE("user32.dll", MapVirtualKeyA);
    return call ? call(code, mapType) : 0;
}

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
    PELLAM_LATE("user32.dll", WaitForInputIdle);
    return call ? call(process, milliseconds) : WAIT_FAILED;
}

}  // namespace pellam::wedge2::late
