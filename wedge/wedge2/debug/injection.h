#pragma once
// The allocation injected at the loader's breakpoint: a call of VirtualAlloc
// written over the code where the loader stopped, run by the target's own
// thread, ending at a breakpoint of its own; then the code and registers put
// back, the return page filled with breakpoints and the entry breakpoints
// planted.

#include "wedge/wedge2/debug/debuggee.h"

namespace pellam::wedge2::debug {

// The loader's breakpoint: the allocation is written and set going.
void FirstBreakpoint(ProcessRecord& process, ThreadRecord& thread);

// Whether `address` in `threadId` is the injected code's own breakpoint.
bool IsInjectionBreakpoint(const ProcessRecord& process, DWORD threadId, ULONG_PTR address);

// The injected code's breakpoint: the page is there; the target goes on
// where the loader stopped.
void SecondBreakpoint(ProcessRecord& process, ThreadRecord& thread);

}  // namespace pellam::wedge2::debug
