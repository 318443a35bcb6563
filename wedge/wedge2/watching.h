#pragma once
// The watching loop: every 50 ms (and in the debug mode between debug
// events) it looks at the IDE's wedge and at the target, until one of them
// has ended.

#include "wedge/wedge2/run_state.h"

namespace pellam::wedge2 {

// Returns with `parentGone` set (the stop sequence follows), `targetEnded`
// set, or neither when the target's exit code could not be read.
void Watch(RunState& run);

}  // namespace pellam::wedge2
