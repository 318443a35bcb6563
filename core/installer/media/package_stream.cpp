/*
 * Reads one open file at any offset through a window of bytes read earlier. Small requests are
 * served from the window, which is refilled through readFile(), while large ones that miss it
 * bypass it. The tracked file position saves a seek when reads follow one another.
 */
#include "core/installer/media/package_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pellam::installer {

bool PackageStream::open(const std::string& path) {
    if (holds(path)) return true;
    close();
    // The members are set only after every step has succeeded, so a failure leaves the stream
    // closed rather than on the former part.
    OwnedFile file(path, "rb");
    if (!file) return false;
    // The window is the buffer: the C library's own would copy every block
    // once more.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0) return false;
    file_ = std::move(file);
    path_ = path;
    size_ = size;
    // Measuring the size left the file at its end.
    position_ = size;
    return true;
}

void PackageStream::close() {
    file_.close();
    path_.clear();
    size_ = 0;
    position_ = -1;
    windowStart_ = windowLength_ = 0;
}

long PackageStream::readFile(long offset, unsigned char* destination, std::size_t size) {
    if (position_ != offset) {
        // An unknown position makes the next read seek again.
        position_ = -1;
        if (std::fseek(file_.get(), offset, SEEK_SET) != 0) return -1;
        position_ = offset;
    }
    const std::size_t got = std::fread(destination, 1, size, file_.get());
    if (got == 0 && std::ferror(file_.get())) {
        position_ = -1;
        return -1;
    }
    position_ += static_cast<long>(got);
    return static_cast<long>(got);
}

long PackageStream::read(long offset, unsigned char* destination, std::size_t size) {
    if (!file_ || offset < 0) return -1;
    if (size == 0) return 0;
    if (offset < windowStart_ || offset >= windowStart_ + windowLength_) {
        // Large requests go from the file straight to the caller.
        if (size >= kWindowSize) return readFile(offset, destination, size);
        if (!window_) window_.reset(new unsigned char[kWindowSize]);
        // The read overwrites the window, so its old range must not remain valid if that read
        // fails.
        windowLength_ = 0;
        const long got = readFile(offset, window_.get(), kWindowSize);
        if (got <= 0) return got;
        windowStart_ = offset;
        windowLength_ = got;
    }
    // The result can be shorter than asked: with a window of 0 to 65535, offset 65000 and size
    // 1000 give 536 bytes, and the caller has to ask again.
    const std::size_t available = static_cast<std::size_t>(windowStart_ + windowLength_ - offset);
    const std::size_t take = std::min(available, size);
    std::memcpy(destination, window_.get() + (offset - windowStart_), take);
    return static_cast<long>(take);
}

}  // namespace pellam::installer
