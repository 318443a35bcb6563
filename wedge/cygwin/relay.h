#pragma once
// After a successful start: the relay between the terminal and the IDE's
// streams while watching wedge and the target, then either the normal end
// with the exit line or, when wedge has gone, the stop sequence.

namespace pellam::wedgec {

struct WedgecRun;

void RelayUntilTheEnd(WedgecRun& run);

}  // namespace pellam::wedgec
