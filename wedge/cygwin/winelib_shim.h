#pragma once
// What a Winelib program needs before its POSIX side can run as the Win32
// side was started. In such a program the Unix descriptors 0, 1 and 2 are
// not the standard handles the parent gave, the C library's environment and
// working directory are not the Win32 ones, and the C library's exit does
// not hand the exit code to the Win32 parent. This module bridges all of
// that; it is the one place that knows.

#include <string>

namespace pellam::wedgec {

// Puts a Unix pipe on each of the descriptors 0, 1 and 2, with a thread
// copying between it and the Win32 standard handle; copies the Win32
// environment into the C library's (PATH in its POSIX list form); moves the
// Unix working directory to the Win32 one. Call first, once.
void StartWinelibShim();

// Changes the Win32 working directory and the Unix one with it. False with
// the Win32 error set when either cannot be changed (the Win32 one is put
// back then).
bool ChangeWorkingDirectory(const std::string& windowsPath);

// Waits (a few seconds at most) until everything written to the bridged
// descriptors has reached the Win32 handles.
void FlushBridges();

// Flushes the C library's streams and the bridges, then ends the process
// through the Win32 side so the parent sees `code`.
[[noreturn]] void ExitThroughWin32(unsigned code);

}  // namespace pellam::wedgec
