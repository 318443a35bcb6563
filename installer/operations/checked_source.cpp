#include "installer/operations/checked_source.h"

#include <windows.h>

#include <utility>

#include "core/installer/controller/install_media.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {


}  // namespace

CheckedEntrySource::CheckedEntrySource(std::unique_ptr<PackagedEntrySource> source, const DiskMapEntry& entry,
                                       std::vector<std::string> diskLabels, std::optional<FileChecksum> expected)
    : source_(std::move(source)), entry_(entry), diskLabels_(std::move(diskLabels)), expected_(std::move(expected)) {}

bool CheckedEntrySource::open() {
    tally_ = ChecksumTally();
    fault_ = MediaFault::kNone;
    faultPath_.clear();
    if (source_->open()) return true;
    noteSourceFault();
    return false;
}

int CheckedEntrySource::read(unsigned char* buffer, int size) {
    const int count = source_->read(buffer, size);
    if (count > 0) {
        tally_.add(buffer, static_cast<std::size_t>(count));
        return count;
    }
    if (count < 0) {
        noteSourceFault();
        return -1;
    }
    if (expected_) {
        // Stored bytes are checked against what the disks should hold,
        // unpacked ones against the installed file.
        const bool unpacked = source_->unpacks();
        const std::uint32_t crc = unpacked ? expected_->installedCrc : expected_->storedCrc;
        const std::uint32_t bytes = unpacked ? expected_->installedSize : expected_->storedSize;
        if (!tally_.matches(crc, bytes)) {
            fault_ = MediaFault::kChecksumMismatch;
            return -1;
        }
    }
    return 0;
}

void CheckedEntrySource::noteSourceFault() {
    const PackageReader& reader = source_->packageReader();
    if (reader.status() == PackageReader::kFailed && reader.fault() != MediaFault::kNone) {
        fault_ = reader.fault();
        faultPart_ = reader.part();
        faultPath_ = reader.faultPath();
        // A part whose disk directory is not there at all: the disk is missing.
        if (fault_ == MediaFault::kPartAbsent) {
            const std::string directory = SourceDirectoryOf(faultPath_);
            if (!directory.empty() && !win32::IsDirectory(directory)) {
                fault_ = MediaFault::kDiskAbsent;
                faultPath_ = directory;
            }
        }
        return;
    }
    // The packages gave every byte asked for: what the library refused is
    // the data itself.
    fault_ = source_->unpacks() && reader.status() != PackageReader::kClosed ? MediaFault::kNotUnpackable
                                                                             : MediaFault::kReadError;
}

std::string CheckedEntrySource::failure() const {
    return MediaFaultText(fault_, entry_, diskLabels_, faultPart_, faultPath_);
}

std::unique_ptr<CopySource> MakeEntrySource(DiskSwitcher& disks, const DiskMap& map, const DiskMapEntry& entry,
                                            const std::string& packageBaseName, bool unpack,
                                            const std::string& unpackLibrary, const FileChecksums* checksums,
                                            UnpackLibrary* heldLibrary) {
    auto source = std::make_unique<PackagedEntrySource>(EntryPackageReader(disks, map, entry, packageBaseName), unpack,
                                                        entry.fileName, unpackLibrary, entry.unpackedSize, heldLibrary);
    std::optional<FileChecksum> expected;
    const std::size_t index = static_cast<std::size_t>(&entry - map.entries.data());
    if (checksums != nullptr && index < map.entries.size() && index < checksums->files.size())
        expected = checksums->files[index];
    return std::make_unique<CheckedEntrySource>(std::move(source), entry, map.diskLabels, std::move(expected));
}

}  // namespace pellam::installer
