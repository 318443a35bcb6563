#include "installer/media/unpack_library.h"

namespace pellam::installer {

template <class Entry>
Entry UnpackLibrary::entry(const char* name) const {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
}

bool UnpackLibrary::loadFrom(const std::string& path) {
    free();
    module_.reset(LoadLibraryA(path.c_str()));
    if (!module_.valid()) return false;
    open_ = entry<OpenEntry>("CvUnpOpen");
    read_ = entry<ReadEntry>("CvUnpRead");
    close_ = entry<VoidEntry>("CvUnpClose");
    lastError_ = entry<VoidEntry>("CvUnpGetError");
    allocate_ = entry<AllocEntry>("CvUnpAlloc");
    release_ = entry<FreeEntry>("CvUnpFree");
    return true;
}

void UnpackLibrary::free() {
    open_ = nullptr;
    read_ = nullptr;
    close_ = lastError_ = nullptr;
    allocate_ = nullptr;
    release_ = nullptr;
    module_.close();
}

bool UnpackLibrary::open(UnpackInput input, int mode, int& result) {
    if (open_ == nullptr) return false;
    result = open_(input, mode);
    return true;
}

bool UnpackLibrary::read(unsigned char* buffer, int size, int& result) {
    if (read_ == nullptr) return false;
    result = read_(buffer, size);
    return true;
}

bool UnpackLibrary::close(int& result) {
    if (close_ == nullptr) return false;
    result = close_();
    return true;
}

bool UnpackLibrary::lastError(int& code) {
    if (lastError_ == nullptr) return false;
    code = lastError_();
    return true;
}

void* UnpackLibrary::allocate(unsigned size) { return allocate_ != nullptr ? allocate_(size) : nullptr; }

void UnpackLibrary::release(void* block) {
    if (release_ != nullptr) release_(block);
}

}  // namespace pellam::installer
