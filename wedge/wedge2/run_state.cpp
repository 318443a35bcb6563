#include "wedge/wedge2/run_state.h"

#include "wedge/common/wedge_flags.h"

namespace pellam::wedge2 {

RunState& Run() {
    // Never destroyed: threads that are not joined may still look at it
    // while the process ends.
    static RunState* run = new RunState;
    return *run;
}

bool RunState::newlineOnStop() const { return wedge::HasFlag(flags, wedge::NEWLINE_ON_STOP); }

bool RunState::screenMode() const { return mode == wedge::MODE_MSDOS_WINDOW || mode == wedge::MODE_DEBUG; }

bool RunState::consoleMode() const { return mode != wedge::MODE_PIPE; }

void RunState::closeLeftovers() {
    parentProcess.close();
    consoleOutput.close();
    consoleOutput2.close();
    consoleInput.close();
    targetProcess.close();
    targetThread.close();
    inputThread.close();
    windowThread.close();
    inputPipeWrite.close();
    outputPipeRead.close();
    outputRelayThread.close();
}

}  // namespace pellam::wedge2
