#include "wedge/wedge2/normal_end.h"

#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/console.h"

namespace pellam::wedge2 {

namespace {

void WaitForRelay(RunState& run) {
    if (!run.outputRelayThread.isOpen()) return;
    // The relay thread ends by itself when the last write end of the pipe is closed. A process
    // started by the target may have inherited one and outlive it, hence the limit of three
    // seconds.
    if (WaitForSingleObject(run.outputRelayThread.get(), 3000) == WAIT_OBJECT_0) {
        run.outputPipeRead.close(2);
    } else {
        wedge::Print(" ----Pellam wedge2: ouput pipe of executable not closed after three seconds.\n"
              " ----   The end of the output may be cut off.\n");
        // Still read by the relay thread: left to the end of the process.
        run.outputPipeRead.release();
    }
    run.outputRelayThread.close(2);
}

void PrintExitLine(const RunState& run) {
    if (run.targetEnded) {
        // A quiet run with exit code 0 gets only a newline. The code is shown signed, so
        // 0xFFFFFFFF prints as -1.
        if (run.verbose || run.exitCode != 0)
            wedge::Print("\n ----Pellam wedge2: exit code for process is " + std::to_string(static_cast<int>(run.exitCode)) +
                  ".\n");
        else
            wedge::Print("\n");
    } else if (run.ntFamily) {
        wedge::Print("\n ----Pellam wedge2 warning: could not get exit code for process.\n");
    } else if (run.verbose) {
        wedge::Print("\n ----Pellam wedge2 warning: could not get exit code for process.\n"
              " ----   This is normal if process is 16 bit.\n");
    }
}

}  // namespace

void NormalEnd(RunState& run) {
    // Closing a thread handle does not stop the thread; it only gives up this program's hold on
    // it.
    run.inputThread.close(2);
    run.windowThread.close(2);
    WaitForRelay(run);
    if (run.screenMode()) {
        if (!SetConsoleTitleA("Pellam Wedge2")) wedge::Report(" warning: could not set console title (2).", GetLastError());
        run.targetTitle.clear();
        // The prompt comes in two parts: the text while the output handles are still open, the
        // wait after they are closed.
        if (run.mode == wedge::MODE_MSDOS_WINDOW) EndPromptText(run);
        run.consoleOutput.close(4);
        run.consoleOutput2.close(4);
        if (run.mode == wedge::MODE_MSDOS_WINDOW) EndPromptWait(run);
    }
    run.parentProcess.close(5);
    if (run.consoleMode()) {
        // The input thread shares this object, so it is told to stop before the handle goes.
        run.consoleInput.stopTyping();
        run.consoleInput.close(4);
    }
    if (!run.pendingDiagnostic.empty()) wedge::Print(run.pendingDiagnostic);
    run.targetProcess.close(2);
    run.targetThread.close(2);
    PrintExitLine(run);
}

}  // namespace pellam::wedge2
