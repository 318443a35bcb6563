#include "wedge/wedge2/stop_sequence.h"

#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/console.h"
#include "wedge/wedge2/debug/debug_pump.h"
#include "wedge/wedge2/target_windows.h"

namespace pellam::wedge2 {

namespace {

// Waits for the target's end; in the debug mode by pumping its events.
bool WaitForTarget(RunState& run, DWORD timeout) {
    if (run.mode == wedge::MODE_DEBUG) return TimedDebugPump(run, timeout);
    return WaitForSingleObject(run.targetProcess.get(), timeout) == WAIT_OBJECT_0;
}

void OfferNewline(RunState& run) {
    if (run.consoleMode()) {
        WriteEnterKey(run);
    } else if (run.inputPipeWrite.isOpen()) {  // only the Windows 9x family has that pipe
        DWORD written = 0;
        WriteFile(run.inputPipeWrite.get(), "\n", 1, &written, nullptr);
    }
}

// A thread started inside the target at ExitProcess (the same address in
// every process), with exit code 0.
bool InjectExit(RunState& run) {
    wedge::ReportedHandle full("target full access handle");
    full.reset(OpenProcess(PROCESS_ALL_ACCESS, FALSE, run.targetPid));
    if (!full.isOpen()) return false;
    auto exitProcess = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Kernel32"), "ExitProcess")));
    wedge::ReportedHandle thread("injected exit thread handle");
    if (exitProcess) thread.reset(CreateRemoteThread(full.get(), nullptr, 0, exitProcess, nullptr, 0, nullptr));
    return thread.isOpen() && WaitForTarget(run, 3000);
}

void Terminate(RunState& run) {
    wedge::ReportedHandle terminate("target termination handle");
    terminate.reset(OpenProcess(PROCESS_TERMINATE, FALSE, run.targetPid));
    if (terminate.isOpen()) TerminateProcess(run.targetProcess.get(), 0);
}

}  // namespace

void StopTarget(RunState& run) {
    if (run.screenMode()) {
        run.targetTitle.clear();
        run.consoleOutput.close(3);
        run.consoleOutput2.close(3);
    }
    if (run.consoleMode()) run.consoleInput.stopTyping();
    // The threads are not waited for; the relay thread may still read its
    // pipe, which is left to the end of the process.
    if (run.outputRelayThread.isOpen()) run.outputPipeRead.release();
    run.outputRelayThread.close(1);
    run.inputThread.close(1);
    run.windowThread.close(1);

    PostCloseToWindowsOf(run.targetPid);
    bool ended = WaitForTarget(run, 1000);
    if (!ended && run.newlineOnStop()) {
        OfferNewline(run);
        ended = WaitForTarget(run, 1000);
    }
    if (run.consoleMode()) run.consoleInput.close(3);
    if (!ended) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, run.targetPid);
        ended = WaitForTarget(run, 1000);
    }
    if (!ended) {
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.targetPid);
        ended = WaitForTarget(run, 500);
    }
    if (!ended) ended = InjectExit(run);
    if (!ended && (run.ntFamily || !run.exitWithoutEnd)) Terminate(run);
    run.targetThread.close(1);
    run.targetProcess.close(1);
    run.parentProcess.close(4);
}

}  // namespace pellam::wedge2
