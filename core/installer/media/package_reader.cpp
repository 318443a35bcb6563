/*
 * Delivers one entry's bytes as a continuous stream although they may be spread over parts on
 * several disks. open() starts at the first part; from then on fetch() does the file reading,
 * counts down the bytes still owed and moves to the next part when one ends. Single bytes come
 * from a block buffer filled by refill(), while read() empties that buffer first and passes large
 * requests directly to fetch(). After a failure no more data comes until open() starts a new pass.
 */
#include "core/installer/media/package_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/installer/media/package_names.h"

namespace pellam::installer {

PackageReader::PackageReader(DiskSwitcher& disks, std::string packageName, std::int32_t packagingMode,
                             int diskIndex, int partCount, std::int32_t dataOffset, std::int32_t byteCount)
    : disks_(disks),
      packageName_(std::move(packageName)),
      packagingMode_(packagingMode),
      diskIndex_(diskIndex),
      partCount_(partCount),
      dataOffset_(dataOffset),
      byteCount_(byteCount),
      held_(disks.heldStream()) {}

PackageReader::Status PackageReader::status() const {
    // The last bytes may have left the file and still wait in the buffer, so both must be used up.
    // An entry of 0 bytes counts as delivered right after open().
    if (status_ == kOpen && remaining_ == 0 && next_ == end_) return kDelivered;
    return status_;
}

bool PackageReader::open() {
    // Closing first lets the reader be opened again in any state and drops the bytes buffered in
    // an earlier pass.
    close();
    remaining_ = byteCount_;
    fault_ = MediaFault::kNone;
    faultPath_.clear();
    // Part 0 is opened in any case, so there must be at least one part. A negative byte count
    // would turn into a huge size when fetch() converts it.
    if (partCount_ < 1 || diskIndex_ < 0 || dataOffset_ < 0 || byteCount_ < 0) {
        status_ = kFailed;
        fault_ = MediaFault::kReadError;
        return false;
    }
    if (!openPart(0)) {
        fail();
        return false;
    }
    status_ = kOpen;
    return true;
}

void PackageReader::close() {
    // A held part stays open for the entries after this one.
    own_.close();
    next_ = end_ = nullptr;
    status_ = kClosed;
}

void PackageReader::fail() {
    // A part that failed is opened afresh when it is read again.
    stream().close();
    next_ = end_ = nullptr;
    status_ = kFailed;
}

std::string PackageReader::partPath(int part) {
    const std::string name =
        part == 0 ? packageName_ : PartFileName(packageName_, PartNumber(packagingMode_, diskIndex_, part));
    // The directory is asked for each time, because switching the disk can change it.
    return JoinPath(disks_.diskDirectory(), name);
}

bool PackageReader::noteFault(MediaFault fault, int part) {
    // A later fault doesn't replace the first one or its path. The result is false so that
    // openPart() can record a fault and fail in one statement.
    if (fault_ == MediaFault::kNone) {
        fault_ = fault;
        faultPath_ = partPath(part);
    }
    return false;
}

bool PackageReader::openPart(int part) {
    part_ = part;
    std::string path = partPath(part);
    bool opened = stream().open(path);
    // The first attempt is made without asking for a disk. After each successful switch the path
    // is built again before the next attempt.
    for (int request = 0; !opened && request < kDiskRequestLimit; ++request) {
        if (!disks_.switchDisk(diskIndex_ + part)) return noteFault(MediaFault::kPartAbsent, part);
        path = partPath(part);
        opened = stream().open(path);
    }
    if (!opened) return noteFault(MediaFault::kPartAbsent, part);
    // An offset past the end of the package is a damaged medium, not the
    // start of the next part.
    if (part == 0 && stream().size() < static_cast<long>(dataOffset_)) return noteFault(MediaFault::kPartShort, part);
    // An offset equal to the part's size gets this far: with both at 1000, the first read returns
    // 0 and fetch() goes on to part 1 if the entry has one.
    path_ = std::move(path);
    position_ = part == 0 ? static_cast<long>(dataOffset_) : 0;
    return true;
}

std::size_t PackageReader::fetch(unsigned char* destination, std::size_t size) {
    if (status_ != kOpen || remaining_ == 0) return 0;
    for (;;) {
        // One call returns bytes of one part only. With 100 owed, 60 left in part 0 and 80 wanted,
        // it returns 60; the next call finds part 0 at its end, opens part 1 and asks for at most
        // 40.
        const std::size_t want = std::min(size, static_cast<std::size_t>(remaining_));
        // Whoever changed the disk meanwhile closed the held part.
        const long got = stream().open(path_) ? stream().read(position_, destination, want) : -1;
        if (got > 0) {
            position_ += got;
            remaining_ -= static_cast<std::int32_t>(got);
            return static_cast<std::size_t>(got);
        }
        // The entry's last part ending before its bytes do: a medium cut short.
        if (got < 0) noteFault(MediaFault::kReadError, part_);
        else if (part_ + 1 >= partCount_) noteFault(MediaFault::kPartShort, part_);
        // The fault is tested first, so no further part is opened after a read error. When
        // openPart() succeeds the loop reads again, which also steps over an empty part.
        if (fault_ != MediaFault::kNone || !openPart(part_ + 1)) {
            fail();
            return 0;
        }
    }
}

bool PackageReader::refill() {
    if (!buffer_) buffer_.reset(new unsigned char[kBlockSize]);
    const std::size_t got = fetch(buffer_.get(), kBlockSize);
    if (got == 0) return false;
    next_ = buffer_.get();
    end_ = next_ + got;
    return true;
}

int PackageReader::readByteSlow() {
    // A closed or failed reader gets nothing from fetch(), so this gives -1 there as well as at
    // the end.
    if (!refill()) return -1;
    return *next_++;
}

int PackageReader::read(unsigned char* buffer, int size) {
    if (status_ == kFailed || status_ == kClosed || size < 0) return -1;
    std::size_t delivered = 0;
    const std::size_t wanted = static_cast<std::size_t>(size);
    while (delivered < wanted) {
        if (next_ == end_) {
            // Large requests go from the file straight to the caller.
            if (wanted - delivered >= kBlockSize) {
                const std::size_t got = fetch(buffer + delivered, wanted - delivered);
                if (got == 0) break;
                delivered += got;
                continue;
            }
            if (!refill()) break;
        }
        const std::size_t take = std::min(static_cast<std::size_t>(end_ - next_), wanted - delivered);
        std::memcpy(buffer + delivered, next_, take);
        next_ += take;
        delivered += take;
    }
    // Bytes delivered before a failure are still reported as a count; the next call returns -1.
    if (delivered == 0 && status_ == kFailed) return -1;
    return static_cast<int>(delivered);
}

PackageReader EntryPackageReader(DiskSwitcher& disks, const DiskMap& map, const DiskMapEntry& entry,
                                 const std::string& baseName) {
    return PackageReader(disks,
                         EntryFirstPartName(map.packagingMode, baseName, entry.fileName, entry.compressed,
                                            entry.diskIndex),
                         map.packagingMode, entry.diskIndex, entry.partCount, entry.dataOffset, entry.packagedSize());
}

}  // namespace pellam::installer
