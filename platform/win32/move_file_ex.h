#pragma once
// MoveFileExA where the system has it.

#include <windows.h>

namespace pellam::win32 {

// MoveFileExA, looked up when first needed: the Windows 98 family lacks it,
// and a program that imported it would not load there. Without it the call
// fails with ERROR_CALL_NOT_IMPLEMENTED, so callers take their own road.
BOOL MoveFileExIfPresent(const char* from, const char* to, DWORD flags);

}  // namespace pellam::win32
