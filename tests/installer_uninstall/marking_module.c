/* A DLL someone put beside the uninstaller: loaded into a process, it leaves
   a mark (HKCU\Software\VANTOR\PlantedMark, its own file name), so a test
   can tell whether it ran. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char name[MAX_PATH] = {0};
        HKEY key;
        GetModuleFileNameA(instance, name, sizeof name);
        if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\VANTOR\\PlantedMark", &key) == ERROR_SUCCESS) {
            RegSetValueExA(key, "loaded", 0, REG_SZ, (const BYTE*)name, (DWORD)lstrlenA(name) + 1);
            RegCloseKey(key);
        }
    }
    return TRUE;
}
