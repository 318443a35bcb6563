#pragma once
// The target has ended (or its exit code could not be read): the relay is
// let finish, the MSDOS window's end prompt shown, the handles closed and
// the exit line printed.

#include "wedge/wedge2/run_state.h"

namespace pellam::wedge2 {

void NormalEnd(RunState& run);

}  // namespace pellam::wedge2
