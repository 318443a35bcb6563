#pragma once
// The IDE is gone: the target is stopped in ever harder steps, each only
// while it still runs. Nothing is printed any more.

#include "wedge/wedge2/run_state.h"

namespace pellam::wedge2 {

void StopTarget(RunState& run);

}  // namespace pellam::wedge2
