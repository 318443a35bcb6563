#include "wedge/wedge2/debug/debug_pump.h"

#include "wedge/common/error_stream.h"
#include "wedge/wedge2/debug/debug_session.h"

namespace pellam::wedge2 {

namespace {

enum class Wait { Event, TimedOut, Failed };

Wait WaitForEvent(DEBUG_EVENT& event, DWORD timeout) {
    if (WaitForDebugEvent(&event, timeout)) return Wait::Event;
    DWORD error = GetLastError();
    if (error == ERROR_SEM_TIMEOUT || error == WAIT_TIMEOUT) return Wait::TimedOut;
    wedge::Report(" warning: could not wait for debug event.", error);
    return Wait::Failed;
}

// Before the first creation event nothing is recorded yet; the target's
// own handle tells then.
bool Gone(RunState& run) {
    if (debug::NoDebuggeeLeft()) return true;
    return !debug::AnyDebuggee() && WaitForSingleObject(run.targetProcess.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

bool PumpDebugEvent(RunState& run, DWORD timeout) {
    DEBUG_EVENT event{};
    if (WaitForEvent(event, timeout) != Wait::Event) return false;
    DWORD status = debug::HandleDebugEvent(run, event);
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    return true;
}

bool TimedDebugPump(RunState& run, DWORD budget) {
    if (Gone(run)) return true;
    DWORD events = 0, timeouts = 0;
    for (;;) {
        DEBUG_EVENT event{};
        Wait waited = WaitForEvent(event, 50);
        if (waited == Wait::Event) {
            DWORD status = debug::HandleDebugEvent(run, event);
            if (debug::NoDebuggeeLeft()) return true;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            // With a budget of 1000 the loop ends at the 501st event or the 21st empty wait, about
            // 1050 ms of waiting.
            if (++events > budget / 2) break;
        } else {
            if (Gone(run)) return true;
            if (++timeouts > budget / 50) break;
            // A failed wait can return at once; the sleep makes it cost the 50 ms that the count
            // of timeouts assumes.
            if (waited == Wait::Failed) Sleep(50);
        }
    }
    return Gone(run);
}

}  // namespace pellam::wedge2
