#include "installer/media/package_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "installer/check/check.h"
#include "installer/media/package_names.h"

namespace pellam::installer {

PackageReader::PackageReader(DiskSwitcher& disks, std::string packageName, std::int32_t packagingMode,
                             int diskIndex, int partCount, std::int32_t dataOffset, std::int32_t byteCount)
    : disks_(disks),
      packageName_(std::move(packageName)),
      packagingMode_(packagingMode),
      diskIndex_(diskIndex),
      partCount_(partCount),
      dataOffset_(dataOffset),
      remaining_(byteCount) {}

PackageReader::Status PackageReader::status() const {
    if (status_ == kOpen && remaining_ == 0 && position_ == filled_) return kDelivered;
    return status_;
}

bool PackageReader::open() {
    close();
    if (partCount_ < 1 || diskIndex_ < 0 || dataOffset_ < 0 || remaining_ < 0) {
        status_ = kFailed;
        return false;
    }
    buffer_.resize(kBlockSize);
    if (!openPart(0)) {
        fail();
        return false;
    }
    status_ = kOpen;
    return true;
}

void PackageReader::close() {
    file_.close();
    position_ = filled_ = 0;
    status_ = kClosed;
}

void PackageReader::fail() {
    file_.close();
    position_ = filled_ = 0;
    status_ = kFailed;
}

std::string PackageReader::partPath(int part) {
    const std::string name =
        part == 0 ? packageName_ : PartFileName(packageName_, PartNumber(packagingMode_, diskIndex_, part));
    return JoinPath(disks_.diskDirectory(), name);
}

bool PackageReader::openPart(int part) {
    part_ = part;
    OwnedFile file(partPath(part), "rb");
    for (int request = 0; !file && request < kDiskRequestLimit; ++request) {
        if (!disks_.switchDisk(diskIndex_ + part)) return false;
        file = OwnedFile(partPath(part), "rb");
    }
    if (!file) return false;
    if (part == 0) {
        // An offset past the end of the package is a damaged medium, not the
        // start of the next part.
        if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
        const long size = std::ftell(file.get());
        if (size < 0 || size < static_cast<long>(dataOffset_)) return false;
        if (std::fseek(file.get(), static_cast<long>(dataOffset_), SEEK_SET) != 0) return false;
    }
    file_ = std::move(file);
    return true;
}

bool PackageReader::refill() {
    if (status_ != kOpen || remaining_ == 0) return false;
    for (;;) {
        const std::size_t want = std::min(kBlockSize, static_cast<std::size_t>(remaining_));
        const std::size_t got = std::fread(buffer_.data(), 1, want, file_.get());
        if (got > 0) {
            position_ = 0;
            filled_ = got;
            remaining_ -= static_cast<std::int32_t>(got);
            return true;
        }
        if (std::ferror(file_.get()) || !CV_CHECK(part_ + 1 < partCount_) || !openPart(part_ + 1)) {
            fail();
            return false;
        }
    }
}

int PackageReader::readByteSlow() {
    if (!refill()) return -1;
    return buffer_[position_++];
}

int PackageReader::read(unsigned char* buffer, int size) {
    if (status_ == kFailed || status_ == kClosed || size < 0) return -1;
    int delivered = 0;
    while (delivered < size) {
        if (position_ == filled_ && !refill()) break;
        const std::size_t take = std::min(filled_ - position_, static_cast<std::size_t>(size - delivered));
        std::memcpy(buffer + delivered, buffer_.data() + position_, take);
        position_ += take;
        delivered += static_cast<int>(take);
    }
    if (delivered == 0 && status_ == kFailed) return -1;
    return delivered;
}

}  // namespace pellam::installer
