#pragma once
// The optional 3D-controls library "ctl3d32.dll" of the system directory.
// Registration is counted: the first use loads the library and registers the
// program, the last release unregisters and frees it. A missing library is
// not an error; the controls then keep their plain look.

#include <windows.h>

namespace pellam::installer {

class Controls3d {
public:
    static constexpr const char* kLibraryName = "ctl3d32.dll";

    // Answers whether the library is in use after the call.
    static bool acquire(HINSTANCE instance);
    static void release();
    static bool active();
    static int users();
    // Gives one control the 3D look (nothing without the library).
    static void subclassControl(HWND control);
};

// Holds the registration for a scope.
class Controls3dUse {
public:
    explicit Controls3dUse(HINSTANCE instance) { Controls3d::acquire(instance); }
    ~Controls3dUse() { Controls3d::release(); }
    Controls3dUse(const Controls3dUse&) = delete;
    Controls3dUse& operator=(const Controls3dUse&) = delete;
};

}  // namespace pellam::installer
