#include "platform/win32/shutdown_privilege.h"

#include <windows.h>

#include "platform/win32/owned_handle.h"

namespace pellam::win32 {

namespace {

template <typename Function>
Function Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void EnableShutdownPrivilege() {
    using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
    using LookupPrivilegeValueFunction = BOOL(WINAPI*)(const char*, const char*, LUID*);
    using AdjustTokenPrivilegesFunction =
        BOOL(WINAPI*)(HANDLE, BOOL, TOKEN_PRIVILEGES*, DWORD, TOKEN_PRIVILEGES*, DWORD*);
    // Must outlive the calls below, because the function pointers are valid just while the library
    // stays loaded.
    const OwnedModule advapi(LoadLibraryA("advapi32.dll"));
    if (!advapi) return;
    const auto openProcessToken = Entry<OpenProcessTokenFunction>(advapi.get(), "OpenProcessToken");
    const auto lookupPrivilegeValue = Entry<LookupPrivilegeValueFunction>(advapi.get(), "LookupPrivilegeValueA");
    const auto adjustTokenPrivileges = Entry<AdjustTokenPrivilegesFunction>(advapi.get(), "AdjustTokenPrivileges");
    if (openProcessToken == nullptr || lookupPrivilegeValue == nullptr || adjustTokenPrivileges == nullptr) return;

    OwnedHandle token;
    if (!openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.receive())) return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The identifier can differ from one system start to the next, so it is looked up by name;
    // null means this computer.
    if (lookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
        // FALSE limits the change to the listed privilege; TRUE would disable all of the token's
        // privileges.
        adjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
}

}  // namespace pellam::win32
