#pragma once
// The unpacking library "cvunpack.dll", loaded by name; its entries are
// looked up once when it is loaded, and a library without an entry fails
// the calls of that entry alone.

#include <windows.h>

#include <string>

#include "core/installer/media/unpacking_reader.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

constexpr const char* kUnpackLibraryName = "cvunpack.dll";

class UnpackLibrary : public UnpackEntries {
public:
    // Loads "cvunpack.dll" (the system's search order: the program's
    // directory first); false when it cannot be loaded.
    bool load() { return loadFrom(kUnpackLibraryName); }
    bool loadFrom(const std::string& path);
    // Loads `path` unless a library is loaded already (the run's, held for
    // all its copies).
    bool loadOnce(const std::string& path) { return loaded() || loadFrom(path); }
    void free();
    bool loaded() const { return module_.valid(); }

    bool open(UnpackInput input, int mode, int& result) override;
    bool read(unsigned char* buffer, int size, int& result) override;
    bool close(int& result) override;
    bool lastError(int& code) override;

    // The two memory entries, for callers that hand blocks to the library.
    void* allocate(unsigned size);
    void release(void* block);

private:
    using OpenEntry = int (*)(UnpackInput input, int mode);
    using ReadEntry = int (*)(unsigned char* buffer, int size);
    using VoidEntry = int (*)();
    using AllocEntry = void* (*)(unsigned size);
    using FreeEntry = void (*)(void* block);

    template <class Entry>
    Entry entry(const char* name) const;

    win32::OwnedModule module_;
    OpenEntry open_ = nullptr;
    ReadEntry read_ = nullptr;
    VoidEntry close_ = nullptr;
    VoidEntry lastError_ = nullptr;
    AllocEntry allocate_ = nullptr;
    FreeEntry release_ = nullptr;
};

}  // namespace pellam::installer
