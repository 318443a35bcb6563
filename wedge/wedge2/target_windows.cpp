#include "wedge/wedge2/target_windows.h"

#include "platform/win32/console_window.h"
#include "wedge/common/error_stream.h"
#include "wedge/wedge2/late_calls.h"

namespace pellam::wedge2 {

namespace {

struct WindowWalk {
    DWORD pid;
    enum class Action { RaiseTopmost, PostClose } action;
    bool postFailed = false;
};

void RaiseTopmost(HWND window) {
    if ((late::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0 && late::GetWindow(window, GW_OWNER) == nullptr)
        late::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
    auto& walk = *reinterpret_cast<WindowWalk*>(parameter);
    DWORD owner = 0;
    late::GetWindowThreadProcessId(window, &owner);
    if (owner != walk.pid) return TRUE;
    if (walk.action == WindowWalk::Action::PostClose) {
        if (!late::PostMessageA(window, WM_CLOSE, 0, 0)) walk.postFailed = true;
    } else {
        RaiseTopmost(window);
    }
    return TRUE;
}

void RaiseWindowsOf(DWORD pid) {
    WindowWalk walk{pid, WindowWalk::Action::RaiseTopmost};
    late::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk));
}

}  // namespace

void RaiseOwnWindows() {
    RaiseWindowsOf(GetCurrentProcessId());
    if (HWND console = win32::ConsoleWindow()) RaiseTopmost(console);
}

void PostCloseToWindowsOf(DWORD pid) {
    WindowWalk walk{pid, WindowWalk::Action::PostClose};
    if (!late::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk)))
        wedge::Report(" warning: could not enumerate windows.", GetLastError());
    if (walk.postFailed) wedge::Report(" warning: failed to post close message.", GetLastError());
}

DWORD WINAPI WindowThread(void* runState) {
    RunState& run = *static_cast<RunState*>(runState);
    while (!run.stopWindowThread) {
        RaiseWindowsOf(run.targetPid);
        Sleep(100);
    }
    return 0;
}

}  // namespace pellam::wedge2
