// A module with a version resource (versioned_module.rc) that registers
// itself as a server: DllRegisterServer and DllUnregisterServer set and
// clear HKCU\Software\PellamCopyTest "Registered".

#include <windows.h>

namespace {
const char kKey[] = "Software\\PellamCopyTest";
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    const DWORD one = 1;
    RegSetValueExA(key, "Registered", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return S_OK;
    RegDeleteValueA(key, "Registered");
    RegCloseKey(key);
    return S_OK;
}
