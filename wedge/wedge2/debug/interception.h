#pragma once
// The breakpoints on the console output calls: at an entry the call's
// arguments are copied and its return sent through a slot of the return
// page; the function's first byte is put back and stepped over while the
// process's other threads are held, then the breakpoint is written again.
// At the return the action sees the result and the thread goes on to its
// caller.

#include "wedge/wedge2/debug/debuggee.h"
#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2::debug {

// A breakpoint event at `address`: DBG_CONTINUE when it was one of ours,
// DBG_EXCEPTION_NOT_HANDLED when it is the program's own.
DWORD InterceptBreakpoint(RunState& run, ProcessRecord& process, ThreadRecord& thread, ULONG_PTR address);

// A single-step event: DBG_CONTINUE when it ends a step over an entry,
// DBG_EXCEPTION_NOT_HANDLED otherwise. Also called when the stepping thread
// ends before its step.
DWORD EndStep(ProcessRecord& process, DWORD threadId);

// Holds every thread of the process but `stepping` (a thread created during
// a step included).
void HoldOthers(ProcessRecord& process, DWORD stepping);

}  // namespace pellam::wedge2::debug
