/*
 * Takes Windows debug events one at a time, answers each and lets the debugged process go on.
 * PumpDebugEvent waits for an event, gets the continue status from Handle and resumes the target
 * with it; PumpUntilDebuggeesGone repeats this against a deadline. They share a process count and
 * a first-seen flag, kept without a lock. Windows delivers debug events only to the thread that
 * created the debugged process, so the pump has to run there.
 */
#include "debug_pump.h"

#include "common/error_stream.h"

namespace pellam::wedge2 {

namespace {

int g_debuggees = 0;
bool g_seenFirst = false;

DWORD Handle(const DEBUG_EVENT& event) {
    switch (event.dwDebugEventCode) {
    case CREATE_PROCESS_DEBUG_EVENT:
        ++g_debuggees;
        g_seenFirst = true;
        // The debugger owns the file handle that comes with this event; left open, it would leak
        // and keep the executable file in use.
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        return DBG_CONTINUE;
    case EXIT_PROCESS_DEBUG_EVENT:
        --g_debuggees;
        return DBG_CONTINUE;
    case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        return DBG_CONTINUE;
    case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is ours to swallow; everything else is the
        // target's own business.
        if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) return DBG_CONTINUE;
        return DBG_EXCEPTION_NOT_HANDLED;
    default:
        return DBG_CONTINUE;
    }
}

}  // namespace

bool PumpDebugEvent(RunState& run, DWORD timeout) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, timeout)) {
        DWORD error = GetLastError();
        if (error != ERROR_SEM_TIMEOUT && error != WAIT_TIMEOUT)
            wedge::Report(" warning: could not wait for debug event.", error);
        return false;
    }
    DWORD status = Handle(event);
    // The threads of the reporting process stay frozen until this call, so it must follow each
    // event taken, with that event's own ids.
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    return true;
}

bool PumpUntilDebuggeesGone(RunState& run, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        // The count also stands at 0 before the first process event, so the flag is needed to tell
        // "not yet begun" from "all gone".
        if (g_seenFirst && g_debuggees <= 0) return true;
        // Unsigned subtraction stays right when the tick counter wraps: start 0xFFFFFFF0 and now
        // 0x10 give 32 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeout) return false;
        // The last slice is cut to the time left: with a timeout of 120 and 100 elapsed it is 20,
        // not 50.
        DWORD slice = timeout - elapsed < 50 ? timeout - elapsed : 50;
        if (!PumpDebugEvent(run, slice) && WaitForSingleObject(run.targetProcess.get(), 0) == WAIT_OBJECT_0 &&
            !g_seenFirst)
            return true;
    }
}

}  // namespace pellam::wedge2
