#pragma once
// The debug mode's event pump. The target runs as a debugged process so that
// its console output calls can be caught; this pump takes the debug events,
// hands them to the interception when there is one, and keeps count of the
// debugged processes.

#include "run_state.h"

#include <windows.h>

namespace pellam::wedge2 {

// One event, waiting up to `timeout` ms. True when an event was handled.
// A failed wait other than the time-out is reported.
bool PumpDebugEvent(RunState& run, DWORD timeout);

// Pumps until no debugged process is left or the time is up; true when
// none is left.
bool PumpUntilDebuggeesGone(RunState& run, DWORD timeout);

}  // namespace pellam::wedge2
