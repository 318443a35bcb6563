#pragma once
// One package part held open while the entries in it are read one after
// the other: opening the part again for every entry would cost more than
// reading a small entry. Reads at any offset; the bytes around the last one
// read stay in a window, so that the next small entries of the part come
// from memory. Whoever changes the disk closes it first, so that no file of
// the old disk stays open.

#include <cstddef>
#include <memory>
#include <string>

#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

class PackageStream {
public:
    // Bytes read from the file at once into the window.
    static constexpr std::size_t kWindowSize = 64 * 1024;

    // Makes `path` the open part: kept when it is the one already open,
    // otherwise the part open until now is closed first. False when the
    // part cannot be opened or its size cannot be told.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return static_cast<bool>(file_); }
    bool holds(const std::string& path) const { return file_ && path_ == path; }
    // The part's size as it was when it was opened.
    long size() const { return size_; }

    // Up to `size` bytes from `offset` on: the number read, 0 at the part's
    // end, -1 on a read error or when nothing is open.
    long read(long offset, unsigned char* destination, std::size_t size);

private:
    long readFile(long offset, unsigned char* destination, std::size_t size);

    OwnedFile file_;
    std::string path_;
    long size_ = 0;
    // Where the file stands (-1: unknown).
    long position_ = -1;
    std::unique_ptr<unsigned char[]> window_;
    long windowStart_ = 0;
    long windowLength_ = 0;
};

}  // namespace pellam::installer
