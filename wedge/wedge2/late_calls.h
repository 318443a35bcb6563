#pragma once
// wedge2's calls into user32 and shell32, bound when first made. None of
// them is needed before the target starts (the exe type only on the
// Windows 98 family, the windows and key codes once the target runs), and
// loading the two libraries, with what they load in turn, at start would
// put off the target's start by as much.

#include <windows.h>

namespace pellam::wedge2::late {

// shell32
DWORD_PTR FileExeType(const char* path);  // SHGetFileInfoA with SHGFI_EXETYPE

// user32. Without the library or the entry the calls answer as failed.
BOOL EnumWindows(WNDENUMPROC visit, LPARAM parameter);
HWND GetWindow(HWND window, UINT relation);
LONG GetWindowLongA(HWND window, int index);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
SHORT VkKeyScanA(CHAR ch);
UINT MapVirtualKeyA(UINT code, UINT mapType);
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

}  // namespace pellam::wedge2::late
