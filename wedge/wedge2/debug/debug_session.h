#pragma once
// The debug mode's event handling: the records of the debugged processes
// (the target and every process it starts), the allocation injected at the
// loader's breakpoint, and the breakpoints on the console output calls.
// Everything runs on the main thread, while the process that sent the event
// stands still.

#include "wedge/wedge2/run_state.h"

#include <windows.h>

#include <string>

namespace pellam::wedge2::debug {

// One event; the status to continue it with. Exceptions that wedge2 did not
// cause (a program's own breakpoint or single step included) are passed on
// as not handled, so that the program's own handling runs; a process
// without a record runs on untouched.
DWORD HandleDebugEvent(RunState& run, const DEBUG_EVENT& event);

// An image path naming the console host (conhost.exe), which is left alone.
bool IsConsoleHostImage(const std::string& path);

// Whether debugged processes have been seen and none is left.
bool NoDebuggeeLeft();
// Whether any process record exists.
bool AnyDebuggee();

}  // namespace pellam::wedge2::debug
