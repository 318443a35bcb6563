// The copy engine's source readers: a plain file, a stand-alone compressed
// file and an entry of the distribution packages.

#include "installer/operations/copy_engine.h"

namespace pellam::installer {

bool PlainFileSource::open() {
    // Other programs may read the source during the copy but not write to it, so the content can't
    // change between blocks.
    file_ = win32::OwnedHandle(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file_.valid();
}

int PlainFileSource::read(unsigned char* buffer, int size) {
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, which is the end signal
    // WriteDirect waits for.
    if (!file_.valid() || !ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &count, nullptr)) return -1;
    return static_cast<int>(count);
}

void PlainFileSource::close() { file_.close(); }

bool UnpackingFileSource::open() {
    if (!entries().loadOnce(library_)) return false;
    if (!input_.open(path_)) {
        own_.free();
        return false;
    }
    reader_ = std::make_unique<UnpackingReader>(entries(), input_);
    if (!reader_->open()) {
        close();
        return false;
    }
    return true;
}

int UnpackingFileSource::read(unsigned char* buffer, int size) { return reader_ ? reader_->read(buffer, size) : -1; }

void UnpackingFileSource::close() {
    reader_.reset();
    input_.close();
    own_.free();
}

bool PackagedEntrySource::open() {
    if (!reader_.open()) return false;
    if (!unpack_) return true;
    unpacker_ = std::make_unique<UnpackingReader>(entries(), reader_, unpackedSize_);
    if (!entries().loadOnce(library_) || !unpacker_->open()) {
        close();
        return false;
    }
    return true;
}

int PackagedEntrySource::read(unsigned char* buffer, int size) {
    if (!unpack_) return reader_.read(buffer, size);
    return unpacker_ ? unpacker_->read(buffer, size) : -1;
}

void PackagedEntrySource::close() {
    unpacker_.reset();
    own_.free();
    reader_.close();
}

}  // namespace pellam::installer
