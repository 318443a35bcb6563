#pragma once
// What the installer says when a medium lets a copy down: a file whose bytes
// differ from its checksum or whose compressed data cannot be unpacked
// (damaged), a package part that ends before its entries or is not there
// (incomplete), and a checksum file that cannot be used. Each text names the
// disk by the author's label. The texts are numbered language texts with
// English defaults, used when the language module lacks them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/controller/install_media.h"
#include "core/installer/media/disk_map.h"

namespace pellam::installer {

inline constexpr NumberedText kTextFileDamaged = {
    220, "The file %s on disk %s is damaged: its contents differ from those the distribution was made with."};
inline constexpr NumberedText kTextFileNotUnpackable = {
    221, "The file %s on disk %s is damaged: its compressed data cannot be unpacked."};
inline constexpr NumberedText kTextPartShort = {222, "Disk %s is incomplete: %s ends before the data of %s."};
inline constexpr NumberedText kTextPartAbsent = {223, "Disk %s is incomplete: %s is not there."};
inline constexpr NumberedText kTextChecksumFileDamaged = {227, "The checksum file %s is damaged: %s."};

// The labels of disks `first` to `first + count - 1`, each in double
// quotes, separated by ", ": the disks a file's data lies on.
std::string QuotedDiskLabels(const std::vector<std::string>& labels, int first, int count);

// Why reading a packaged entry failed.
enum class MediaFault {
    kNone,
    kChecksumMismatch,  // all bytes read, but not the ones packaged
    kNotUnpackable,     // the unpacking library refused the data
    kPartShort,         // a part ends before the entry's bytes do
    kPartAbsent,        // a part is not in its disk's directory
    kDiskAbsent,        // the disk's directory is not there at all
    kReadError,         // the system could not read a part
};

// What a failed read of `entry` says, for the fault seen in part `part` at
// `partPath` (kDiskAbsent: the directory looked for); empty for kNone and kReadError (the copy's own message says
// enough).
std::string MediaFaultText(MediaFault fault, const DiskMapEntry& entry, const std::vector<std::string>& labels,
                           int part, const std::string& partPath);

}  // namespace pellam::installer
