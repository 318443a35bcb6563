#pragma once
// The top-level windows of a process: raised into the topmost band (the
// keep-on-top thread and the one-time raise of wedge2's own windows), or
// asked to close (the stop sequence).

#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2 {

// Raises this program's own windows once, its console window included
// (which may belong to another process, the console host).
void RaiseOwnWindows();

// Posts WM_CLOSE to every top-level window of `pid`; failures are reported.
void PostCloseToWindowsOf(DWORD pid);

// The keep-on-top thread: raises the target's windows every 100 ms until
// `stopWindowThread` is set.
DWORD WINAPI WindowThread(void* runState);

}  // namespace pellam::wedge2
