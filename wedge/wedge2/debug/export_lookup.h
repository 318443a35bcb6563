#pragma once
// Finding VirtualAlloc and the hooked console functions in the system
// library's image inside a debugged process, from its export directory.

#include "wedge/wedge2/debug/debuggee.h"

#include <windows.h>

namespace pellam::wedge2::debug {

// Called for every library load; does something only for kernel32.
void LookUpExports(ProcessRecord& process, ULONG_PTR base);

}  // namespace pellam::wedge2::debug
