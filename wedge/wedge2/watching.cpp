#include "wedge/wedge2/watching.h"

#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/console.h"
#include "wedge/wedge2/debug/debug_pump.h"

namespace pellam::wedge2 {

void Watch(RunState& run) {
    for (;;) {
        if (run.mode == wedge::MODE_DEBUG && PumpDebugEvent(run, 50)) continue;
        if (ParentGone(run, " warning: could not get exit code of parent. Terminating operation.")) {
            run.parentGone = true;
            break;
        }
        if (!GetExitCodeProcess(run.targetProcess.get(), &run.exitCode)) {
            wedge::Report(" warning: could not get exit code of child. Terminating operation.", GetLastError());
            break;
        }
        if (run.exitCode != STILL_ACTIVE) {
            if (WaitForSingleObject(run.targetProcess.get(), 50) == WAIT_OBJECT_0) {
                run.targetEnded = true;
                break;
            }
            run.exitWithoutEnd = true;
        }
        Sleep(50);
    }
    run.stopWindowThread = true;
}

}  // namespace pellam::wedge2
