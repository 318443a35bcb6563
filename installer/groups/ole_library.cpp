#include "installer/groups/ole_library.h"

namespace pellam::installer {

bool OleLibrary::load() {
    if (loaded()) return true;
    win32::OwnedModule module(LoadLibraryA("ole32.dll"));
    if (!module) return false;
    auto initialize = reinterpret_cast<OleInitializeFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "OleInitialize")));
    uninitialize_ = reinterpret_cast<OleUninitializeFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "OleUninitialize")));
    createInstance_ = reinterpret_cast<CoCreateInstanceFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "CoCreateInstance")));
    // Returning here frees the local module while module_ stays empty, so loaded() remains false
    // and the pointers already set are not called.
    if (!initialize || !uninitialize_ || !createInstance_) return false;
    // A thread already initialised otherwise keeps its own setting; only a
    // successful call is balanced by OleUninitialize.
    initialized_ = SUCCEEDED(initialize(nullptr));
    module_ = std::move(module);
    return true;
}

void OleLibrary::unload() {
    if (!loaded()) return;
    // The function's code lies in the module, so it has to run before the reset.
    if (initialized_) uninitialize_();
    initialized_ = false;
    module_.reset();
}

HRESULT OleLibrary::CreateInstance(REFCLSID classId, REFIID interfaceId, void** object) const {
    if (!createInstance_ || !loaded()) return E_FAIL;
    return createInstance_(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId, object);
}

}  // namespace pellam::installer
