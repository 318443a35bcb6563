#pragma once
// Reads the data of one disk-map entry out of the packages on the
// distribution disks: from its offset in the first disk's package on,
// continuing at the first byte of the next disk's part whenever a part ends,
// until exactly the entry's bytes have been delivered. A part that cannot be
// opened makes the reader ask for its disk. The part is read through the
// disks' held stream when they keep one, so that the entries of a part
// share one open file.

#include <cstdint>
#include <string>
#include <memory>

#include "core/installer/media/byte_source.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/media_faults.h"
#include "core/installer/media/package_stream.h"

namespace pellam::installer {

// The controller's side of disk changes.
class DiskSwitcher {
public:
    virtual ~DiskSwitcher() = default;
    // The directory of the disk now in use.
    virtual std::string diskDirectory() = 0;
    // Brings disk `diskIndex` in (forced: prompts for it, or moves to its
    // directory); false when that failed or the user gave up.
    virtual bool switchDisk(int diskIndex) = 0;
    // The package part kept open across entries, which the switcher closes
    // whenever the disk may change; nullptr: each reader opens its own.
    virtual PackageStream* heldStream() { return nullptr; }
};

class PackageReader : public ByteSource {
public:
    enum Status { kClosed = 0, kOpen = 1, kFailed = 2, kDelivered = 3 };

    // Bytes read from the file at once.
    static constexpr std::size_t kBlockSize = PackageStream::kWindowSize;
    // The block size in KB the copy engine is told to use: the largest it
    // takes (it falls back to 2 KB above 31).
    static constexpr int kPreferredBlockKb = 31;
    // Disk requests for one part before the reader gives up: a switch that
    // succeeds without the part appearing (a directory without it, or the
    // wrong disk inserted again and again) must not ask forever.
    static constexpr int kDiskRequestLimit = 8;

    // `packageName` is the first part's file name; `byteCount` the bytes to
    // deliver (the stored size of a compressed entry, else its size).
    PackageReader(DiskSwitcher& disks, std::string packageName, std::int32_t packagingMode, int diskIndex,
                  int partCount, std::int32_t dataOffset, std::int32_t byteCount);

    bool open();
    // The next byte (0 to 255), or -1 at the end of the data or on a failure
    // (status() tells which).
    int readByte() {
        if (next_ != end_) return *next_++;
        return readByteSlow();
    }
    int read(unsigned char* buffer, int size) override;
    void close();
    Status status() const;

    // The part of the entry now being read (0-based).
    int part() const { return part_; }
    // After a failure: what went wrong, and the path of the part it concerns.
    MediaFault fault() const { return fault_; }
    const std::string& faultPath() const { return faultPath_; }

private:
    int readByteSlow();
    // Up to `size` of the entry's next bytes from the file, moving on to the
    // next part when one ends; 0 at the end or on a failure.
    std::size_t fetch(unsigned char* destination, std::size_t size);
    // Makes at least one byte available; false at the end or on a failure.
    bool refill();
    bool openPart(int part);
    std::string partPath(int part);
    void fail();
    // Remembers the first fault of a pass with the part's path.
    bool noteFault(MediaFault fault, int part);
    PackageStream& stream() { return held_ != nullptr ? *held_ : own_; }

    DiskSwitcher& disks_;
    std::string packageName_;
    std::int32_t packagingMode_;
    int diskIndex_;
    int partCount_;
    std::int32_t dataOffset_;
    std::int32_t byteCount_;
    std::int32_t remaining_ = 0;
    Status status_ = kClosed;
    MediaFault fault_ = MediaFault::kNone;
    std::string faultPath_;
    int part_ = 0;
    // The open part's path and the offset of the entry's next byte in it.
    std::string path_;
    long position_ = 0;
    PackageStream* held_ = nullptr;
    PackageStream own_;
    // Allocated when single bytes are first read; block reads go to the
    // caller's buffer.
    std::unique_ptr<unsigned char[]> buffer_;
    // The buffered bytes not yet delivered.
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
};

// The reader of a disk-map entry, whose first part is named after the
// bootstrap's base name (packages) or the file itself (stand-alone files).
PackageReader EntryPackageReader(DiskSwitcher& disks, const DiskMap& map, const DiskMapEntry& entry,
                                 const std::string& baseName);

}  // namespace pellam::installer
