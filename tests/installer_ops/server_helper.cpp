// What the dependent server's entries call: a module of its own that lies
// beside the server and nowhere a program's search would find it, as a
// product's server and the modules it needs lie in the product's directory.
// It sets and clears HKCU\Software\PellamCopyTest "Dependent".

#include <windows.h>

namespace {
const char kKey[] = "Software\\PellamCopyTest";
}

extern "C" __declspec(dllexport) HRESULT __stdcall PellamHelperRegister(BOOL registering) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    const DWORD one = 1;
    if (registering)
        RegSetValueExA(key, "Dependent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    else
        RegDeleteValueA(key, "Dependent");
    RegCloseKey(key);
    return S_OK;
}
