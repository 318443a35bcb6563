/*
 * Forwards each unpacking call to an entry of a DLL loaded at run time. A method's bool says only
 * whether the entry was found and called; the library's own answer comes back through the
 * reference argument, which stays unchanged when the call could not be made.
 */
#include "media/unpack_library.h"

namespace pellam::installer {

namespace {

using OpenEntry = int (*)(UnpackInput input, int mode);
using ReadEntry = int (*)(unsigned char* buffer, int size);
using VoidEntry = int (*)();
using AllocEntry = void* (*)(unsigned size);
using FreeEntry = void (*)(void* block);

}  // namespace

// Null when no library is loaded or it lacks the name. Nothing checks that Entry matches the real
// signature, so the aliases above must agree with the library.
template <class Entry>
Entry UnpackLibrary::entry(const char* name) const {
    if (!module_.valid()) return nullptr;
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
}

bool UnpackLibrary::loadFrom(const std::string& path) {
    // Unlike a language module, a failed load here also gives up the library held before.
    module_.reset(LoadLibraryA(path.c_str()));
    return module_.valid();
}

bool UnpackLibrary::open(UnpackInput input, int mode, int& result) {
    const auto call = entry<OpenEntry>("CvUnpOpen");
    if (call == nullptr) return false;
    result = call(input, mode);
    return true;
}

bool UnpackLibrary::read(unsigned char* buffer, int size, int& result) {
    const auto call = entry<ReadEntry>("CvUnpRead");
    if (call == nullptr) return false;
    result = call(buffer, size);
    return true;
}

bool UnpackLibrary::close(int& result) {
    const auto call = entry<VoidEntry>("CvUnpClose");
    if (call == nullptr) return false;
    result = call();
    return true;
}

bool UnpackLibrary::lastError(int& code) {
    const auto call = entry<VoidEntry>("CvUnpGetError");
    if (call == nullptr) return false;
    code = call();
    return true;
}

void* UnpackLibrary::allocate(unsigned size) {
    const auto call = entry<AllocEntry>("CvUnpAlloc");
    // Null can mean a missing entry as well as a refused allocation.
    return call != nullptr ? call(size) : nullptr;
}

void UnpackLibrary::release(void* block) {
    const auto call = entry<FreeEntry>("CvUnpFree");
    if (call != nullptr) call(block);
}

}  // namespace pellam::installer
