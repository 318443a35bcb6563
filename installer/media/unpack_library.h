#pragma once
// The unpacking library "cvunpack.dll", loaded by name; every call looks its
// entry up anew, so that a library without an entry fails that call alone.

#include <windows.h>

#include <string>

#include "installer/media/unpacking_reader.h"
#include "win32/owned_handle.h"

namespace pellam::installer {

constexpr const char* kUnpackLibraryName = "cvunpack.dll";

class UnpackLibrary : public UnpackEntries {
public:
    // Loads "cvunpack.dll" (the system's search order: the program's
    // directory first); false when it cannot be loaded.
    bool load() { return loadFrom(kUnpackLibraryName); }
    bool loadFrom(const std::string& path);
    void free() { module_.close(); }
    bool loaded() const { return module_.valid(); }

    bool open(UnpackInput input, int mode, int& result) override;
    bool read(unsigned char* buffer, int size, int& result) override;
    bool close(int& result) override;
    bool lastError(int& code) override;

    // The two memory entries, for callers that hand blocks to the library.
    void* allocate(unsigned size);
    void release(void* block);

private:
    template <class Entry>
    Entry entry(const char* name) const;

    win32::OwnedModule module_;
};

}  // namespace pellam::installer
