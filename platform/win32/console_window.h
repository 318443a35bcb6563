#pragma once
// The window of this process's console.

#include <windows.h>

namespace pellam::win32 {

// The console's window, or nullptr when there is none. GetConsoleWindow came
// with Windows 2000 and the Windows 98 family lacks it: it is looked up when
// first needed, so that a program using it still loads there, and gives no
// window on a system without it.
HWND ConsoleWindow();

}  // namespace pellam::win32
