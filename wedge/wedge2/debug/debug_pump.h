#pragma once
// Taking the debug mode's events: one at a time for the watching loop, and
// within a budget for the stop sequence, which waits by pumping.

#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2 {

// One event, waiting up to `timeout` ms. True when an event was handled.
// A failed wait other than the time-out is reported.
bool PumpDebugEvent(RunState& run, DWORD timeout);

// Pumps for about `budget` ms: stops after more than budget / 2 events or
// budget / 50 empty waits of 50 ms. True when no debugged process is left
// (the last one's exit event is then not continued).
bool TimedDebugPump(RunState& run, DWORD budget);

}  // namespace pellam::wedge2
