// pellam.exe: the Windows launcher of the IDE.

#include "launcher/control_shell_app.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Static: it outlives every end of the launcher (each ends the process).
    static pellam::launcher::ControlShellApp app;
    return app.Main(instance);
}
