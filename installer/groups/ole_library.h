#pragma once
// "ole32.dll", loaded at run time with the three functions the shell's link
// object needs, and initialised for as long as it is loaded.

#include <windows.h>
#include <objbase.h>

#include "platform/win32/owned_handle.h"

namespace pellam::installer {

class OleLibrary {
public:
    OleLibrary() = default;
    ~OleLibrary() { unload(); }
    OleLibrary(const OleLibrary&) = delete;
    OleLibrary& operator=(const OleLibrary&) = delete;

    // Loads the library and calls "OleInitialize"; false when the library or
    // one of the functions is missing.
    bool load();
    // Calls "OleUninitialize" (when initialising worked) and unloads.
    void unload();
    bool loaded() const { return static_cast<bool>(module_); }

    HRESULT CreateInstance(REFCLSID classId, REFIID interfaceId, void** object) const;

private:
    using OleInitializeFunction = HRESULT(WINAPI*)(LPVOID);
    using OleUninitializeFunction = void(WINAPI*)();
    using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

    win32::OwnedModule module_;
    OleUninitializeFunction uninitialize_ = nullptr;
    CoCreateInstanceFunction createInstance_ = nullptr;
    bool initialized_ = false;
};

}  // namespace pellam::installer
