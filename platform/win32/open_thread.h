#pragma once
// A handle to another thread by its id.

#include <windows.h>

namespace pellam::win32 {

// OpenThread, looked up when first needed: it came with Windows 2000 and
// the Windows 98 family lacks it, so a program using it still loads there.
// Without it there is no handle (nullptr).
HANDLE OpenThreadById(DWORD access, DWORD threadId);

}  // namespace pellam::win32
