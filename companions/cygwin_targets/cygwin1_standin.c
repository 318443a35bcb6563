/* A DLL named cygwin1.dll and nothing more: placed on the search path, it
   makes wedge take the Cygwin road (wedge only looks for the file). */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
