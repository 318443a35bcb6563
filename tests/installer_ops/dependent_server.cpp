// A self-registering module that imports its entries' work from
// server_helper.dll beside it: it loads only when the module's own
// directory is searched for what it imports.

#include <windows.h>

extern "C" __declspec(dllimport) HRESULT __stdcall PellamHelperRegister(BOOL registering);

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() { return PellamHelperRegister(TRUE); }

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() { return PellamHelperRegister(FALSE); }
