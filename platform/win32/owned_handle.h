/*
 * Owned holds one handle and leaves all that differs between kinds to its traits: the handle type,
 * the empty value, the validity test and the close call. Destruction, reset, receive and move
 * assignment all pass through close(), which empties the owner by release() before it calls the
 * system. A new kind of handle needs just a traits struct and an alias.
 */
#pragma once
// One owner type for every kind of system handle: the handle is closed by
// its traits' close function exactly once, when the owner goes away or when
// close() is called.

#include <windows.h>

#include <utility>

namespace pellam::win32 {

template <typename Traits>
class Owned {
public:
    using Handle = typename Traits::Handle;

    Owned() = default;
    explicit Owned(Handle h) : handle_(h) {}
    ~Owned() { close(); }

    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Leaves `other` empty, so its destructor closes nothing.
    Owned(Owned&& other) noexcept : handle_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        // `other` is emptied before the handle held here is closed, so two owners never hold the
        // same one.
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return handle_; }
    bool valid() const { return Traits::isValid(handle_); }
    explicit operator bool() const { return valid(); }

    // Gives up ownership without closing.
    Handle release() { return std::exchange(handle_, Traits::invalid()); }

    // `h` must not be the handle already held, because that one is closed before `h` is stored.
    void reset(Handle h = Traits::invalid()) {
        close();
        handle_ = h;
    }

    // Closes now; true when there was nothing to close or closing worked.
    bool close() {
        if (!valid()) return true;
        // Emptied before the system call, so a failed close is not tried again by the destructor.
        Handle h = release();
        return Traits::close(h);
    }

    // For APIs that fill in a handle through a pointer.
    Handle* receive() {
        // Closes the old handle first, since the API will overwrite the field without looking at
        // it.
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::invalid();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() { return nullptr; }
    // Some kernel calls, such as CreateFile, report failure with INVALID_HANDLE_VALUE and others
    // with null, so both count as empty.
    static bool isValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool close(Handle h) { return CloseHandle(h) != 0; }
};

struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle invalid() { return nullptr; }
    static bool isValid(Handle h) { return h != nullptr; }
    // RegCloseKey returns an error code, not a BOOL, so success is zero here.
    static bool close(Handle h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle invalid() { return nullptr; }
    static bool isValid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return FreeLibrary(h) != 0; }
};

struct FindTraits {
    using Handle = HANDLE;
    // FindFirstFile reports failure with this value rather than null.
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static bool isValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool close(Handle h) { return FindClose(h) != 0; }
};

struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle invalid() { return nullptr; }
    static bool isValid(Handle h) { return h != nullptr; }
    // DeleteObject fails while the object is selected into a device context, so select it out
    // first.
    static bool close(Handle h) { return DeleteObject(h) != 0; }
};

struct WindowTraits {
    using Handle = HWND;
    static Handle invalid() { return nullptr; }
    static bool isValid(Handle h) { return h != nullptr; }
    // Just the thread that created a window can destroy it, so the owner must end on that thread.
    static bool close(Handle h) { return DestroyWindow(h) != 0; }
};

struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle invalid() { return nullptr; }
    static bool isValid(Handle h) { return h != nullptr; }
    // GlobalFree returns null on success and the handle itself on failure.
    static bool close(Handle h) { return GlobalFree(h) == nullptr; }
};

struct GlobalAtomTraits {
    using Handle = ATOM;
    static Handle invalid() { return 0; }
    static bool isValid(Handle h) { return h != 0; }
    // This lowers the atom's system-wide count by one; the atom goes when the count reaches zero.
    static bool close(Handle h) { return GlobalDeleteAtom(h) == 0; }
};

using OwnedHandle = Owned<KernelHandleTraits>;
using OwnedKey = Owned<RegistryKeyTraits>;
using OwnedModule = Owned<ModuleTraits>;
using OwnedFind = Owned<FindTraits>;
using OwnedGdiObject = Owned<GdiObjectTraits>;
using OwnedWindow = Owned<WindowTraits>;
using OwnedGlobalMemory = Owned<GlobalMemoryTraits>;
using OwnedGlobalAtom = Owned<GlobalAtomTraits>;

}  // namespace pellam::win32
