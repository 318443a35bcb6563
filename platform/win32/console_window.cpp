#include "platform/win32/console_window.h"

namespace pellam::win32 {

HWND ConsoleWindow() {
    using GetConsoleWindowFunction = HWND(WINAPI*)();
    static const auto getConsoleWindow = reinterpret_cast<GetConsoleWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetConsoleWindow")));
    return getConsoleWindow ? getConsoleWindow() : nullptr;
}

}  // namespace pellam::win32
