#pragma once
// The right to end the Windows session, for a program that restarts it.

namespace pellam::win32 {

// Enables the shutdown privilege in this process's token, which the NT
// family requires of ExitWindowsEx. The token functions are looked up when
// called: the Windows 98 family has no privileges and lacks them, and a
// program importing them would not load there. Where they are missing, or
// the token refuses, nothing changes and ExitWindowsEx reports the failure.
void EnableShutdownPrivilege();

}  // namespace pellam::win32
