#pragma once
// A packaged entry read through a check: the bytes it delivers are counted
// into a CRC-32 and, when the distribution has a checksum file, compared at
// their end with the file's checksum. A mismatch fails that last read, so
// the copy engine takes the written file away again. After any failed read
// it says why in the user's words: the file is damaged (its checksum, or
// compressed data the library refuses), its disk is incomplete (a part cut
// short or not there) or missing (the disk's directory is not there), each
// with the disk's label.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/media/disk_map.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/media_faults.h"
#include "installer/operations/copy_engine.h"

namespace pellam::installer {

class CheckedEntrySource : public CopySource {
public:
    // `expected`: the entry's checksums (nothing: the distribution has none).
    CheckedEntrySource(std::unique_ptr<PackagedEntrySource> source, const DiskMapEntry& entry,
                       std::vector<std::string> diskLabels, std::optional<FileChecksum> expected);

    bool open() override;
    int read(unsigned char* buffer, int size) override;
    void close() override { source_->close(); }
    int preferredBlockKb() const override { return source_->preferredBlockKb(); }
    std::string name() const override { return source_->name(); }
    std::string failure() const override;

    MediaFault fault() const { return fault_; }

private:
    // What the inner source's failure was.
    void noteSourceFault();

    std::unique_ptr<PackagedEntrySource> source_;
    DiskMapEntry entry_;
    std::vector<std::string> diskLabels_;
    std::optional<FileChecksum> expected_;
    ChecksumTally tally_;
    MediaFault fault_ = MediaFault::kNone;
    int faultPart_ = 0;
    std::string faultPath_;
};

// The source of `entry` (an entry of `map`) as the copy events and the
// controller read it: its package reader, unpacked when `unpack` (through
// `heldLibrary` when the run holds the library loaded, else `unpackLibrary`
// loaded for the copy), checked against `checksums` when the distribution
// has them.
std::unique_ptr<CopySource> MakeEntrySource(DiskSwitcher& disks, const DiskMap& map, const DiskMapEntry& entry,
                                            const std::string& packageBaseName, bool unpack,
                                            const std::string& unpackLibrary, const FileChecksums* checksums,
                                            UnpackLibrary* heldLibrary = nullptr);

}  // namespace pellam::installer
