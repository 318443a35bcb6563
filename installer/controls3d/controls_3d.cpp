#include "installer/controls3d/controls_3d.h"

#include <string>

#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

using RegisterFunction = BOOL(WINAPI*)(HINSTANCE);
using SubclassFunction = BOOL(WINAPI*)(HWND);

struct State {
    win32::OwnedModule library;
    HINSTANCE instance = nullptr;
    int users = 0;
};

State& Shared() {
    static State state;
    return state;
}

template <typename Function>
Function Entry(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(Shared().library.get(), name)));
}

std::string SystemLibraryPath() {
    char directory[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs, so a large result means no
    // path was written.
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string path(directory, length);
    if (path.back() != '\\') path += '\\';
    return path + Controls3d::kLibraryName;
}

}  // namespace

bool Controls3d::acquire(HINSTANCE instance) {
    State& state = Shared();
    if (state.users++ > 0) return active();
    const std::string path = SystemLibraryPath();
    if (path.empty() || !win32::PathExists(path)) return false;
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    state.library.reset(LoadLibraryA(path.c_str()));
    SetErrorMode(previousMode);
    if (!state.library) return false;
    state.instance = instance;
    if (auto registerProgram = Entry<RegisterFunction>("Ctl3dRegister")) registerProgram(instance);
    if (auto autoSubclass = Entry<RegisterFunction>("Ctl3dAutoSubclass")) autoSubclass(instance);
    return true;
}

void Controls3d::release() {
    State& state = Shared();
    if (state.users == 0 || --state.users > 0) return;
    if (state.library) {
        // Must come before the reset, which unloads the code being called.
        if (auto unregisterProgram = Entry<RegisterFunction>("Ctl3dUnregister")) unregisterProgram(state.instance);
        state.library.reset();
    }
    state.instance = nullptr;
}

bool Controls3d::active() { return static_cast<bool>(Shared().library); }

int Controls3d::users() { return Shared().users; }

void Controls3d::subclassControl(HWND control) {
    if (!active()) return;
    if (auto subclass = Entry<SubclassFunction>("Ctl3dSubclassCtl")) subclass(control);
}

}  // namespace pellam::installer
